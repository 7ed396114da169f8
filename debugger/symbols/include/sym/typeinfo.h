// Type kinds (TypeKind codes 2 to 71): their names in the current module's source language, the
// kind of a basic type name, and their value classes.
#pragma once

namespace TypeInfo {
// The name of a kind in the current module's language, into a bounded buffer (always terminated).
void NameOfKind(int kind, int high, char* out);
// The kind whose name in the current module's language is the given name; 0 when none.
int KindOfName(int high, const char* name);
int ValueClassOf(int kind);
}  // namespace TypeInfo
