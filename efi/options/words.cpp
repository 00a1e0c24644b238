#include "efi/options/words.hpp"

#include "efi/text/characters.hpp"

char* skip_blanks(char* cursor) {
  while (is_blank(*cursor)) ++cursor;
  return cursor;
}

char* split_next_word(char* cursor, const char*& parameter, const char*& value) {
  const bool word_is_quoted = *cursor == '"';
  char* const start = word_is_quoted ? cursor + 1 : cursor;

  char* equals = nullptr;
  char* end = start;
  for (bool quoted = word_is_quoted; *end != '\0' && (quoted || !is_blank(*end)); ++end) {
    if (*end == '"') quoted = !quoted;
    if (*end == '=' && end != start && equals == nullptr) equals = end;
  }
  char* const next = skip_blanks(end);

  parameter = start;
  value = nullptr;
  bool value_is_quoted = false;
  if (equals != nullptr) {
    *equals = '\0';
    value = equals + 1;
    value_is_quoted = skip_prefix(value, "\"");
  }
  if ((word_is_quoted || value_is_quoted) && end != start && end[-1] == '"') end[-1] = '\0';
  *end = '\0';
  return next;
}

const char* next_item(const char* item) {
  while (!ends_item(*item)) ++item;
  return *item == ',' ? item + 1 : item;
}

bool item_equals(const char* text, const char* item) {
  return skip_prefix(text, item) && ends_item(*text);
}

bool option_list_contains(const char* list, const char* item) {
  for (; *list != '\0'; list = next_item(list)) {
    if (item_equals(list, item)) return true;
  }
  return false;
}
