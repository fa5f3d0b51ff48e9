// Report only: scores pinyin-pro, with the same @pinyin-pro/data tables the service's
// dictionary is made from, on the Mandarin accuracy lists, group by group, for a side by
// side look at the front-end's report (mandarin_accuracy_tests). Nothing of the build, the
// tests or the service runs it.
//
//   mkdir /tmp/pp && (cd /tmp/pp && npm install pinyin-pro@3.29.5 @pinyin-pro/data@1.3.1)
//   node tools/pinyin_pro_accuracy.mjs /tmp/pp tests/service/mandarin/accuracy
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';

const [modules, lists] = process.argv.slice(2);
if (!modules || !lists) {
  console.error('usage: node pinyin_pro_accuracy.mjs NODE_PROJECT_DIR ACCURACY_DIR');
  process.exit(2);
}
const require = createRequire(path.resolve(modules) + '/');
const { pinyin, addDict } = require('pinyin-pro');
addDict(require('@pinyin-pro/data/complete'));

// Tone digits as the lists write them: 5 for the neutral tone, ü as v.
const syllable = (s) => s.replace(/ü/g, 'v').replace(/0$/, '5').replace(/^([a-z]+)$/, '$15');
const accepts = (expected, actual) => expected.split('|').includes(actual);

function readRows(name, marked) {
  const rows = [];
  let group = name.startsWith('polyphones') ? 'dictionary examples' : '';
  for (const line of readFileSync(path.join(lists, name), 'utf8').split('\n')) {
    if (line.startsWith('## ')) group = line.slice(3);
    if (line === '' || line.startsWith('#')) continue;
    const [marking, expected] = line.split('\t');
    const open = marking.indexOf('[');
    const close = marking.indexOf(']');
    const text = marked ? marking.slice(0, open) + marking.slice(open + 1, close) + marking.slice(close + 1) : marking;
    const target = marked ? pinyin(marking.slice(0, open), { type: 'all' }).filter((c) => c.isZh).length : 0;
    rows.push({ text, target, expected, group });
  }
  return rows;
}

function score(rows, read) {
  const groups = new Map();
  for (const row of rows) {
    const g = groups.get(row.group) ?? { right: 0, total: 0 };
    g.total += 1;
    g.right += accepts(row.expected, read(row)) ? 1 : 0;
    groups.set(row.group, g);
  }
  return groups;
}

const target = (row) => {
  const zh = pinyin(row.text, { type: 'all', toneType: 'num' }).filter((c) => c.isZh);
  return zh[row.target] ? syllable(zh[row.target].pinyin) : '-';
};
// A number line: the syllables and the Latin and digits as they stand, punctuation left out.
const line = (row) =>
  pinyin(row.text, { type: 'all', toneType: 'num' })
    .map((c) => (c.isZh ? syllable(c.pinyin) : c.origin.toLowerCase().replace(/[^a-z0-9]/g, '')))
    .filter((s) => s !== '')
    .join(' ');

const print = (name, groups) => {
  let right = 0;
  let total = 0;
  for (const g of groups.values()) (right += g.right), (total += g.total);
  const pct = (r, t) => ((100 * r) / t).toFixed(1).padStart(5);
  console.log(`${name.padEnd(26)} ${String(total).padStart(4)} cases   pinyin-pro ${pct(right, total)} %`);
  if (groups.size > 1) {
    for (const [g, s] of groups) console.log(`  ${g.padEnd(24)} ${String(s.total).padStart(4)} cases   pinyin-pro ${pct(s.right, s.total)} %`);
  }
};

console.log('Mandarin accuracy, pinyin-pro with @pinyin-pro/data (its own 一/不 changes):');
print('polyphones in sentences', score(readRows('polyphones.tsv', true), target));
print('tone changes of 一 and 不', score(readRows('tone_changes.tsv', true), target));
print('numbers and symbols', score(readRows('numbers.tsv', false), line));
