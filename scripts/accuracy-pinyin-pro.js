// The accuracy lists of tests/service/mandarin/accuracy/ read by pinyin-pro with the same
// @pinyin-pro/data tables, scored as the front-end's report scores them: the target
// syllable of each marked line, the whole line for numbers.tsv. For the report only;
// nothing of Node runs at build or run time. Install the two packages in a scratch folder
// outside the tree and point NODE_PATH at it:
//
//   (cd /tmp/pp && npm install pinyin-pro @pinyin-pro/data)
//   NODE_PATH=/tmp/pp/node_modules node scripts/accuracy-pinyin-pro.js [--misses]
'use strict';
const fs = require('fs');
const path = require('path');
const { pinyin, addDict } = require('pinyin-pro');
addDict(require('@pinyin-pro/data/complete'));

const dir = path.join(__dirname, '..', 'tests', 'service', 'mandarin', 'accuracy');
const showMisses = process.argv.includes('--misses');
const isHan = (c) => /\p{Script=Han}/u.test(c);

function rows(name) {
  return fs.readFileSync(path.join(dir, name), 'utf8').split('\n')
    .filter((line) => line && !line.startsWith('#'))
    .map((line) => line.split('\t'));
}

// One reading per code point of text: a tone-digit syllable (5 neutral, ü as v) or the character.
function readings(text) {
  return pinyin(text, { toneType: 'num', type: 'array', v: true }).map((s) => s.replace(/0$/, '5'));
}

function scoreTargets(name) {
  let right = 0;
  const all = rows(name);
  for (const [marked, expected] of all) {
    const open = marked.indexOf('[');
    const close = marked.indexOf(']');
    const text = marked.slice(0, open) + marked.slice(open + 1, close) + marked.slice(close + 1);
    const at = [...marked.slice(0, open)].length;
    const read = readings(text);
    const mine = read.length === [...text].length ? read[at] : '-';
    const ok = expected.split('|').includes(mine);
    right += ok ? 1 : 0;
    if (!ok && showMisses) console.log(`  miss: ${text} ${marked.slice(open + 1, close)} ${mine}, expected ${expected}`);
  }
  return [right, all.length];
}

// The line as --pinyin prints it: syllables of the ideographs and Latin words in lower
// case; whatever pinyin-pro leaves as it is (digits, symbols) is not said.
function pinyinLine(text) {
  const chars = [...text];
  const read = readings(text);
  const out = [];
  let latin = '';
  chars.forEach((c, k) => {
    if (/[A-Za-z]/.test(c)) { latin += c.toLowerCase(); return; }
    if (latin) { out.push(latin); latin = ''; }
    if (isHan(c)) out.push(read[k]);
  });
  if (latin) out.push(latin);
  return out.join(' ');
}

function scoreLines(name) {
  let right = 0;
  const all = rows(name);
  for (const [text, expected] of all) {
    const line = pinyinLine(text.normalize('NFKC'));
    const ok = expected.split('|').includes(line);
    right += ok ? 1 : 0;
    if (!ok && showMisses) console.log(`  miss: ${text} -> ${line}, expected ${expected}`);
  }
  return [right, all.length];
}

const percent = ([right, total]) => `${(100 * right / total).toFixed(1).padStart(5)} % (${right}/${total})`;
console.log('pinyin-pro with @pinyin-pro/data, on the same lists:');
console.log(`polyphones in sentences   ${percent(scoreTargets('polyphones.tsv'))}`);
console.log(`tone changes of 一 and 不 ${percent(scoreTargets('tone_changes.tsv'))}`);
console.log(`numbers and symbols       ${percent(scoreLines('numbers.tsv'))}`);
