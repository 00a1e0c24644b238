// Character classes and prefixes. Nothing outside ASCII belongs to a class.
#pragma once

bool is_blank(char character);
bool is_digit(char character);
bool is_hex_digit(char character);

bool starts_with(const char* text, const char* prefix);

// Steps over `prefix` if the text begins with it.
bool skip_prefix(const char*& text, const char* prefix);
