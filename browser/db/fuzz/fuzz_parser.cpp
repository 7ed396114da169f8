// Fuzz target: the browser's tokenizer, preprocessor and declaration parser over any text, as a
// C++ source and as a Java source (the file's name chooses the language).
#include <cstddef>
#include <cstdint>
#include <string>

#include "brmodel.h"
#include "parser/brparser.h"

namespace {

struct sFuzzParseHost : cBrParseHost {
  void SendParseMessage(int, const char*, const char*) override {}
};

void FuzzParseAs(const char* name, const std::string& text) {
  cBrDictionary dict;
  cBrFileData* file = dict.AddFile(name);
  cBrFileParser parser(&dict, file, true);
  sFuzzParseHost host;
  parser.SetHost(&host);
  cBrTextLineSource source{cStr(text.c_str())};
  parser.SetSource(&source);
  parser.Parse();
}

}  // namespace

int PfFuzzBrowserParser(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  FuzzParseAs("FUZZ.CPP", text);
  FuzzParseAs("Fuzz.java", text);
  return 0;
}
