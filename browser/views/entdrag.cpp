// The drag data of the browser's entities dragged out of its lists (see entdrag.h).
#include "entdrag.h"

#include "srcloc.h"

namespace {

// Builds the payload for dragging a browser entity or member. Each constructor takes a counted
// reference, copies the name and settles one kind; GetData then builds a fresh record for the
// requested format, owned by the caller, or returns null when the kind does not cover it. Text
// requests go through TextOf, which gives null for an empty name.
std::unique_ptr<sDragRecord> TextOf(const cStr& name) {
  if (name.IsEmpty()) return nullptr;
  return MakeTextDragRecord(name.GetText(), static_cast<size_t>(name.GetLength()));
}

}  // namespace

// The kind starts as name only and changes once a usable path turns up, so an entity without a
// source file leaves early and still offers its name.
cEntityDragData::cEntityDragData(iBrowserEntity* entity, bool textOnly) : m_entity(entity) {
  if (m_entity) {
    m_entity->AddRef();
    m_entity->GetName(&m_name);
  }
  if (textOnly) {
    m_kind = kDragFormatText;
    return;
  }
  if (!m_entity) return;
  // The declaration's place first (a class: its header with the line of its extent), else the
  // definition's file.
  cSrcLocation where;
  m_entity->GetDeclarationLocation(&where);
  // A location may hold a file with an empty path, so both are tested; the reset keeps remains of
  // the first lookup out of the second.
  if (!where.HasFile() || !*where.GetPath()) {
    where = cSrcLocation();
    m_entity->GetDefinitionFileLocation(&where);
  }
  if (!where.HasFile() || !*where.GetPath()) return;
  m_file = where.GetFile();
  if (where.GetMode() == cSrcLocation::kModeLineNumber) {
    m_kind = kDragFormatFileLine;
    m_line = static_cast<int32_t>(where.GetLine());
  } else {
    m_kind = kDragFormatFile;
  }
}

cEntityDragData::~cEntityDragData() {
  if (m_entity) m_entity->Release();
}

bool cEntityDragData::CanProvide(int format) const {
  // The name goes along with a file kind, but a file-and-line kind does not also offer the plain
  // file format.
  return format == m_kind || (format == kDragFormatName && m_kind != kDragFormatText);
}

std::unique_ptr<sDragRecord> cEntityDragData::GetData(int format) {
  if (m_kind == kDragFormatText) return format == kDragFormatText ? TextOf(m_name) : nullptr;
  if (format == kDragFormatFileLine && m_kind == kDragFormatFileLine) {
    auto place = std::make_unique<sFileLineDragRecord>();
    place->format = kDragFormatFileLine;
    place->file = m_file;
    place->line = static_cast<uint32_t>(m_line);
    return place;
  }
  if (format == kDragFormatFile && m_kind == kDragFormatFile) {
    auto file = std::make_unique<sFileDragRecord>();
    file->format = kDragFormatFile;
    file->file = m_file;
    return file;
  }
  if (format == kDragFormatName) {
    auto name = std::make_unique<sNameDragRecord>();
    name->format = kDragFormatName;
    name->name = m_name;
    return name;
  }
  return nullptr;
}

cMemberDragData::cMemberDragData(iBrowserEntity* member, bool textOnly)
    : m_kind(textOnly ? kDragFormatText : kDragFormatMember), m_member(member) {
  if (m_member) {
    m_member->AddRef();
    m_member->GetPlainName(&m_name, 1);
  }
}

cMemberDragData::~cMemberDragData() {
  if (m_member) m_member->Release();
}

std::unique_ptr<sDragRecord> cMemberDragData::GetData(int format) {
  if (format != m_kind) return nullptr;
  if (m_kind == kDragFormatText) return TextOf(m_name);
  if (!m_member) return nullptr;
  auto record = std::make_unique<sObjectDragRecord>();
  record->format = kDragFormatMember;
  // The record gets a reference besides the one the destructor gives back, so its pointer stays
  // valid after this object is gone.
  m_member->AddRef();
  record->object = m_member;
  return record;
}
