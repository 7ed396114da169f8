// The macro prototype table: every verb not withheld becomes a command (or function) of the
// scripting kit named by its macro name, with the macro constants and the application's event
// entry points, registered as the extension set "PilvoPrivateExtensions"; and the callbacks
// through which the kit calls the verbs back.
#pragma once

#include <cstdint>

#include "pf/scriptkit.h"

class cVerbExecutor;

constexpr uint16_t kVerbCommandBase = 0x1000;
constexpr char kVerbExtensionSet[] = "PilvoPrivateExtensions";

class cMacroProtoTable {
 public:
  explicit cMacroProtoTable(cVerbExecutor* executor) : m_executor(executor) {}
  ~cMacroProtoTable();
  cMacroProtoTable(const cMacroProtoTable&) = delete;
  cMacroProtoTable& operator=(const cMacroProtoTable&) = delete;

  bool AddCommand(uint16_t verbId, const char* name, const char* signature);
  bool AddFunction(uint16_t verbId, const char* name, const char* signature);
  bool AddIntConstant(const char* name, uint16_t value);
  bool AddEntryPoint(const char* name, const char* signature);
  bool Register();
  void AddVerbPrototype(uint16_t verbId, const char* name, const char* signature, int32_t returnsValue) {
    if (returnsValue)
      AddFunction(verbId, name, signature);
    else
      AddCommand(verbId, name, signature);
  }

  // The constants (RCDATA 101) and entry points (RCDATA 102) of the library's resources.
  void AddConstants(const uint8_t* data, size_t size);
  void AddEntryPoints(const uint8_t* data, size_t size);

 private:
  bool Table();

  cVerbExecutor* m_executor;
  ebHPROTO m_table = 0;
};

// The kit's start: constants, entry points, then every verb, registered in one set. Answers
// whether the registration succeeded.
bool RegisterVerbPrototypes(cVerbExecutor* executor);

// The kit calls these.
void WINAPI ScriptVerbCallback(ebHTHREAD thread, WORD id, DWORD count, ebARGS args);
// Script objects of the macro manager's extension table: an object id with the operation 0
// (create), 1 (add a reference) or 2 (release); a member id with the number of arguments, the
// object in argument 1 and the member's arguments from argument 2 on.
void WINAPI ScriptObjectCallback(ebHTHREAD thread, WORD id, DWORD count, ebARGS args);
void WINAPI ScriptErrorCallback(ebHANDLE handle, const char* message, WORD code, WORD line, WORD column);

// The signature of an event entry point (RCDATA 102); null when the name is no entry point.
const char* EntryPointSignature(const char* name);
