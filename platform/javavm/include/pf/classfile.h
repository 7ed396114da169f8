// A reader of Java class files, as far as the debugger needs them: the class's name, its source
// file, its fields, and per method its name, descriptor, line table and local-variable table. The bytes are
// outside input (a file on disk): every field is read through pf::ByteReader and a damaged file is
// an error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pf/result.h"

namespace pf::classfile {

struct LocalVariable {
  uint32_t start = 0, length = 0;  // the code range where it is visible
  std::string name, descriptor;
  uint16_t slot = 0;
};

struct LineEntry {
  uint32_t pc = 0;
  uint32_t line = 0;
};

struct Method {
  uint16_t access = 0;
  std::string name, descriptor;
  std::vector<LineEntry> lines;
  std::vector<LocalVariable> locals;
  bool isStatic() const { return (access & 0x0008) != 0; }
};

struct Field {
  uint16_t access = 0;
  std::string name, descriptor;
  bool isStatic() const { return (access & 0x0008) != 0; }
};

struct ClassFile {
  std::string name;        // internal form, "a/b/Hello"
  std::string sourceFile;  // "Hello.java", or empty
  std::vector<Field> fields;
  std::vector<Method> methods;
};

pf::Result<ClassFile> Parse(const std::vector<uint8_t>& bytes);

// A field descriptor ("I", "[Ljava/lang/String;") as Java source ("int", "java.lang.String[]");
// nested classes keep their binary name with '.' for '$'. Empty when it is damaged.
std::string SourceType(const std::string& descriptor);

}  // namespace pf::classfile
