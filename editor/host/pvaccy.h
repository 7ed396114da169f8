// The status accessory of a pluggable view: its title, prompt and fields, with the layout the
// window set chooses; the derived (drawing) accessory hears each change before it is stored.
#pragma once

#include <cstdint>

#include "str.h"

class cSmartBar;

class cStatusAccessory {
 public:
  enum { kTitle = 0, kField = 1, kPrompt = 2 };
  explicit cStatusAccessory(void* owner) : m_owner(owner) {}
  virtual ~cStatusAccessory() { delete[] m_fields; }
  cStatusAccessory(const cStatusAccessory&) = delete;
  cStatusAccessory& operator=(const cStatusAccessory&) = delete;

  virtual void* GetFont() { return nullptr; }
  virtual void OnTextChanged(int kind, const char* text, int index) {}
  virtual void OnFieldsReplaced() {}
  // A mouse press at a point of the frame window: non-zero when the accessory took it.
  virtual int Click(int /*x*/, int /*y*/) { return 0; }

  void SetTitle(const char* text);
  void SetPrompt(const char* text);
  void SetField(const char* text, int index);
  void SetFields(const int32_t* widths);
  void SetBarPosition(int position) { m_barPosition = position; }
  void SetFramed(int framed) { m_framed = framed; }
  void SetToolBar(cSmartBar* bar) { m_toolBar = bar; }

  const cStr& Title() const { return m_title; }
  const cStr& Prompt() const { return m_prompt; }
  int FieldCount() const { return m_fieldCount; }
  const cStr& FieldText(int i) const { return m_fields[i].text; }
  int32_t FieldWidth(int i) const { return m_fields[i].width; }
  int32_t FieldLeft(int i) const { return m_fields[i].left; }
  int BarPosition() const { return m_barPosition; }
  int Framed() const { return m_framed; }

 protected:
  void SetFieldLeft(int i, int32_t left) { m_fields[i].left = left; }

 private:
  struct sField {
    cStr text;
    int32_t left = 0;
    int32_t width = 0;
  };
  void* m_owner;
  cSmartBar* m_toolBar = nullptr;
  sField* m_fields = nullptr;
  int m_fieldCount = 0;
  cStr m_title;
  cStr m_prompt;
  int m_barPosition = 0;
  int m_framed = 1;
};
