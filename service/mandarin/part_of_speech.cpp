/*
 * Maps a jieba tag string onto the one-byte PartOfSpeech. Exact tags whose first letter would lead
 * to the wrong class are matched first; after them the first letter alone decides.
 */
#include "service/mandarin/part_of_speech.h"

namespace lirato::service::mandarin {

PartOfSpeech PartOfSpeechFromJieba(std::string_view tag) {
  if (tag.empty()) return PartOfSpeech::Unknown;
  // Names first: their tags start with n, as the common nouns' do.
  if (tag == "nr" || tag == "nrt" || tag == "nrfg") return PartOfSpeech::PersonName;
  if (tag == "ns") return PartOfSpeech::PlaceName;
  if (tag == "nt") return PartOfSpeech::OrganizationName;
  if (tag == "nz") return PartOfSpeech::OtherProperName;
  if (tag == "vn" || tag == "an") return PartOfSpeech::Noun;  // a verb or adjective used as a noun
  // ad and vd start with a and v, so without this line the first-letter switch would make them
  // Adjective and Verb.
  if (tag == "ad" || tag == "vd") return PartOfSpeech::Adverb;
  if (tag == "mq") return PartOfSpeech::Numeral;
  switch (tag.front()) {
    case 'n': return PartOfSpeech::Noun;
    case 'v': return PartOfSpeech::Verb;
    case 'a': case 'b': case 'z': return PartOfSpeech::Adjective;
    case 'd': return PartOfSpeech::Adverb;
    case 'p': return PartOfSpeech::Preposition;
    case 'c': return PartOfSpeech::Conjunction;
    case 'u': case 'y': case 'e': case 'o': return PartOfSpeech::Particle;
    case 'm': return PartOfSpeech::Numeral;
    case 'q': return PartOfSpeech::Measure;
    case 'r': return PartOfSpeech::Pronoun;
    case 't': return PartOfSpeech::Time;
    case 'f': case 's': return PartOfSpeech::Locality;
    case 'i': case 'l': case 'j': return PartOfSpeech::Phrase;
    // Any other first letter, such as x or g, gives Other; only the empty tag gives Unknown.
    default: return PartOfSpeech::Other;
  }
}

}  // namespace lirato::service::mandarin
