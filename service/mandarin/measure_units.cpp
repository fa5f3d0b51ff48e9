#include "service/mandarin/measure_units.h"

#include "service/mandarin/number_words.h"

namespace lirato::service::mandarin {
namespace {

struct Unit {
  std::u32string_view written;
  std::u32string_view said;
};

// The units of the SI and of computing that Chinese text writes in Latin letters. Lengths
// and weights take the everyday words (公里, 公斤) that news and speech use for km and kg.
constexpr Unit kUnits[] = {
    {U"km²", U"平方公里"}, {U"km", U"公里"},     {U"KM", U"公里"},     {U"Km", U"公里"},    {U"kg", U"公斤"},
    {U"KG", U"公斤"},      {U"Kg", U"公斤"},     {U"cm²", U"平方厘米"}, {U"cm³", U"立方厘米"}, {U"cm", U"厘米"},
    {U"mm²", U"平方毫米"}, {U"mm", U"毫米"},     {U"m²", U"平方米"},   {U"m³", U"立方米"},  {U"m", U"米"},
    {U"ml", U"毫升"},      {U"mL", U"毫升"},     {U"ML", U"毫升"},     {U"L", U"升"},       {U"mg", U"毫克"},
    {U"g", U"克"},         {U"kWh", U"千瓦时"},  {U"kW", U"千瓦"},     {U"kw", U"千瓦"},    {U"KW", U"千瓦"},
    {U"W", U"瓦"},         {U"mAh", U"毫安时"},  {U"V", U"伏"},        {U"kHz", U"千赫"},   {U"MHz", U"兆赫"},
    {U"GHz", U"吉赫"},     {U"Hz", U"赫兹"},     {U"h", U"小时"},      {U"min", U"分钟"},   {U"ms", U"毫秒"},
    {U"s", U"秒"},         {U"KB", U"千字节"},   {U"MB", U"兆字节"},   {U"GB", U"吉字节"},  {U"TB", U"太字节"},
    {U"Mbps", U"兆比特每秒"},
};

// The longest unit written at in[i] that is not followed by another ASCII letter.
const Unit* UnitAt(std::u32string_view in, std::size_t i, bool words_only) {
  const Unit* best = nullptr;
  for (const Unit& unit : kUnits) {
    if (words_only && unit.written.size() == 1) continue;
    if (in.substr(i, unit.written.size()) != unit.written) continue;
    const std::size_t end = i + unit.written.size();
    if (end < in.size() && IsAsciiLetter(in[end])) continue;
    if (best == nullptr || unit.written.size() > best->written.size()) best = &unit;
  }
  return best;
}

}  // namespace

std::size_t ReadMeasureUnit(std::u32string_view in, std::size_t i, std::u32string* out, bool words_only) {
  const Unit* unit = i < in.size() ? UnitAt(in, i, words_only) : nullptr;
  if (unit == nullptr) return 0;
  *out += unit->said;
  std::size_t end = i + unit->written.size();
  // km/h, m/s, MB/s: "per" and the next unit.
  while (end + 1 < in.size() && in[end] == U'/') {
    const Unit* per = UnitAt(in, end + 1, false);
    if (per == nullptr) break;
    *out += U'每';
    *out += per->said;
    end += 1 + per->written.size();
  }
  return end;
}

}  // namespace lirato::service::mandarin
