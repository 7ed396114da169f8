// The status accessory of a pluggable view: title, prompt and fields (see pvaccy.h).
#include "pvaccy.h"

#include <cstring>

#include "dbgutil.h"

void cStatusAccessory::SetTitle(const char* text) {
  const char* t = text ? text : "";
  if (strcmp(m_title, t) == 0) return;
  OnTextChanged(kTitle, t, 0);
  m_title = t;
}

void cStatusAccessory::SetPrompt(const char* text) {
  const char* t = text ? text : "";
  if (strcmp(m_prompt, t) == 0) return;
  OnTextChanged(kPrompt, t, 0);
  m_prompt = t;
}

void cStatusAccessory::SetField(const char* text, int index) {
  if (!text) {
    AssertionFailed("Status field without a text", "pvaccy", 60);
    return;
  }
  if (index < 0 || index >= m_fieldCount) {
    AssertionFailed("Status field out of range", "pvaccy", 61);
    return;
  }
  if (strcmp(m_fields[index].text, text) == 0) return;
  OnTextChanged(kField, text, index);
  m_fields[index].text = text;
}

void cStatusAccessory::SetFields(const int32_t* widths) {
  delete[] m_fields;
  m_fields = nullptr;
  m_fieldCount = 0;
  int n = 0;
  while (widths && widths[n]) ++n;
  if (n == 0) return;
  m_fields = new sField[n];
  m_fieldCount = n;
  for (int i = 0; i < n; ++i) m_fields[i].width = widths[i];
  OnFieldsReplaced();
}
