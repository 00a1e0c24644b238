// Splitting a command line into words, and a value into comma-separated items.
#pragma once

char* skip_blanks(char* cursor);

// Cuts the word at `cursor` out in place, as a parameter and a value (null without an '='), and
// returns the start of the next. Double quotes keep blanks in a word and are dropped at its ends.
char* split_next_word(char* cursor, const char*& parameter, const char*& value);

inline bool ends_item(char character) { return character == ',' || character == '\0'; }

// The item after this one, or the list's NUL.
const char* next_item(const char* item);

// Whether the item that begins at `text` is exactly `item`.
bool item_equals(const char* text, const char* item);

bool option_list_contains(const char* list, const char* item);
