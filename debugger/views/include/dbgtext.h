// The debugger's text tables: short messages a view shows in place of its contents (24), the
// status and log messages (88), the titles of the prompts (47), the command categories (26, by
// letter) and the names of the debugger's commands (192, each led by its area and category
// letters). Every text is copied into the caller's buffer, whose capacity is its highest index
// (characters it can hold, not counting the NUL); the copy stops at the entry's end, the entry
// width or the buffer's bound and is always terminated. A number outside a table gives "".
#pragma once

#include <cstdint>

namespace DbgText {
constexpr int kShortMessages = 24, kMessages = 88, kPrompts = 47, kCategories = 26, kCommandNames = 192;
// Entry widths of the five tables.
constexpr int kShortWidth = 31, kMessageWidth = 128, kPromptWidth = 31, kCategoryWidth = 10, kCommandWidth = 31;
// The message and the prompt whose text is set at run time.
constexpr int kCustomMessage = 35, kCustomPrompt = 23;

void GetShortMessage(int n, int high, char* dest);
void GetMessage(int n, int high, char* dest);
void GetPrompt(int n, int high, char* dest);
void GetCommandName(int n, int high, char* dest);
// The category of a capital letter (a command name's second letter).
void GetCommandCategory(char letter, int high, char* dest);
// Copies at most 128 (message) or 31 (prompt) characters of a text of len characters into the
// custom slot; a NUL ends the text earlier.
void SetCustomMessage(int len, const char* text);
void SetCustomPrompt(int len, const char* text);
// Copies the tables into their blocks; the getters do it on first use when nobody did.
void Init();
}  // namespace DbgText
