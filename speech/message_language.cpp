/*
 * Chooses between two fixed phrases by language, passing only the Chinese one through Gbk.
 */
#include "speech/message_language.h"

#include "text/code_page.h"

namespace lirato {

Text Phrase(Language language, std::string_view chinese, std::string_view english) {
  return language == Language::Chinese ? Gbk(chinese) : Text(english);
}

}  // namespace lirato
