// Object-file conversion between the compiler's COFF output and the OMF objects and libraries the
// system's own object tools (librarian, import-library maker, object patcher) read and write. The
// compiler tool converts what the host's compiler writes to OMF; the linker tool converts OMF
// objects and libraries back to COFF for the host's linker.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pf/result.h"

namespace omfconv {

using Bytes = std::vector<std::uint8_t>;

// What a file holds, judged from its first bytes.
// kCoffImport: a short import member on its own (what OmfToCoff makes of an import module).
enum class FileKind { kUnknown, kCoffObject, kOmfObject, kOmfLibrary, kCoffArchive, kCoffImport };
FileKind Classify(std::span<const std::uint8_t> bytes);

// An i386 COFF object to an OMF object. `name` names the input in messages (and becomes the
// module's THEADR name).
pf::Result<Bytes> CoffToOmf(std::span<const std::uint8_t> coff, std::string_view name);

// An OMF object (as CoffToOmf writes it, or as the OMF tools write them) to an i386 COFF object;
// an import module (the import-library maker's) becomes a short import member, which the host's
// linker takes as it takes an object.
pf::Result<Bytes> OmfToCoff(std::span<const std::uint8_t> omf, std::string_view name);

// An OMF library to a COFF archive the host's linker takes: object members converted by OmfToCoff,
// import definitions as short import members.
pf::Result<Bytes> OmfLibraryToCoffArchive(std::span<const std::uint8_t> lib, std::string_view name);

// The default libraries a COFF or OMF object asks for (its /DEFAULTLIB directives or default
// library comments), in order.
pf::Result<std::vector<std::string>> DefaultLibraries(std::span<const std::uint8_t> object, std::string_view name);

}  // namespace omfconv
