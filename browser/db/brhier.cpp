// The class hierarchy built from the base names of the classes' heads (see brhier.h).
#include "brhier.h"

#include <cstring>

#include "storheap.h"

// Links each class with the classes its head names as bases, in both directions, and answers
// queries by walking those links. EnsureBuilt fills the links and the root list once, and
// Invalidate empties both so that the next EnsureBuilt starts anew. A query does not build the
// links itself, so EnsureBuilt has to come before Run. Finish comes last, because a complement is
// known only when the walk has marked its classes.
void cBrHierarchy::EnsureBuilt() {
  if (m_built) return;
  m_built = true;
  cBrType* object = m_dict->FindType("java.lang.Object");
  m_dict->ForEachType([&](cBrType* t) {
    bool gotBase = false;
    auto link = [&](cBrType* b) {
      b->derivedLinks.push_back(t);
      t->baseLinks.push_back(b);
      gotBase = true;
    };
    for (const cBrBase* e : t->bases)
      if (cBrType* b = m_dict->FindType(e->name.GetText())) link(b);
    for (const cBrBase* e : t->interfaces)
      if (cBrType* b = m_dict->FindType(e->name.GetText())) link(b);
    // A Java class that extends nothing hangs under java.lang.Object even if it names interfaces,
    // so it is no root while Object is known.
    if (t->bases.empty() && t->IsJava() && object && t != object && t->kind != 8) link(object);
    if (!gotBase) m_roots.push_back(t);
  });
  if (m_dict->sink) m_dict->sink->HierarchyChanged();
}

void cBrHierarchy::Invalidate() {
  if (!m_built) return;
  m_dict->ForEachType([](cBrType* t) {
    t->derivedLinks.clear();
    t->baseLinks.clear();
  });
  m_roots.clear();
  m_built = false;
}

void cBrTypeQuery::Run(const char* className) {
  if (cBrType* t = m_dict->FindType(className)) Visit(t);
}

void cBrTypeQuery::Collect(cBrType* t) {
  if (t->IsGlobalScope()) return;
  m_visited.insert(t);
  if (!m_options.complement) m_result.push_back(t);
}

void cBrTypeQuery::Visit(cBrType* t) {
  const sBrTypeQueryOptions& o = m_options;
  if (!o.collectBases && !o.collectDerived && !o.collectVisited) {
    BrAssert("Invalid visit", "brtypqry");
    return;
  }
  if (m_onPath.count(t)) return;
  m_onPath.insert(t);
  if (o.collectVisited) Collect(t);
  if ((o.collectDerived || o.walkDerived) && (o.allowTurning || m_direction != 1)) {
    for (cBrType* d : t->derivedLinks) {
      if (m_visited.count(d) || m_onPath.count(d)) continue;
      if (o.collectDerived) Collect(d);
      if (o.walkDerived) {
        // Down is -1 and up is 1: without allowTurning, a walk from B down to D does not climb to
        // D's other base C. The saved value is put back for the next sibling.
        int saved = m_direction;
        m_direction = -1;
        Visit(d);
        m_direction = saved;
      }
    }
  }
  if ((o.collectBases || o.walkBases) && (o.allowTurning || m_direction != -1)) {
    for (cBrType* b : t->baseLinks) {
      if (m_visited.count(b) || m_onPath.count(b)) continue;
      if (o.collectBases) Collect(b);
      if (o.walkBases) {
        int saved = m_direction;
        m_direction = 1;
        Visit(b);
        m_direction = saved;
      }
    }
  }
  m_onPath.erase(t);
}

const std::vector<cBrType*>& cBrTypeQuery::Finish() {
  if (m_options.complement)
    m_dict->ForEachType([this](cBrType* t) {
      if (!t->IsGlobalScope() && !m_visited.count(t)) m_result.push_back(t);
    });
  return m_result;
}
