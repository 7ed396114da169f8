// The class hierarchy: links between classes built from the base names of their heads, and
// queries that walk them (derived classes, bases, or everything unrelated).
#pragma once

#include <unordered_set>
#include <vector>

#include "brmodel.h"

class cBrHierarchy {
 public:
  explicit cBrHierarchy(cBrDictionary* dict) : m_dict(dict) {}
  ~cBrHierarchy() { Invalidate(); }
  void EnsureBuilt();
  void Invalidate();
  bool IsBuilt() const { return m_built; }
  const std::vector<cBrType*>& Roots() const { return m_roots; }

 private:
  cBrDictionary* m_dict;
  std::vector<cBrType*> m_roots;
  bool m_built = false;
};

struct sBrTypeQueryOptions {
  int complement = 0;
  int collectBases = 0;
  int collectDerived = 0;
  int collectVisited = 0;
  int walkBases = 0;
  int walkDerived = 0;
  int allowTurning = 0;
};

class cBrTypeQuery {
 public:
  cBrTypeQuery(const sBrTypeQueryOptions& options, cBrDictionary* dict) : m_options(options), m_dict(dict) {}
  void Run(const char* className);
  void Visit(cBrType* type);
  const std::vector<cBrType*>& Finish();

 private:
  void Collect(cBrType* type);
  int m_direction = 0;
  std::vector<cBrType*> m_result;
  sBrTypeQueryOptions m_options;
  cBrDictionary* m_dict;
  std::unordered_set<const cBrType*> m_visited;
  // The classes being visited on the current path: a cycle is not entered again.
  std::unordered_set<const cBrType*> m_onPath;
};
