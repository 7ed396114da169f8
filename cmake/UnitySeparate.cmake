# Sources that unity builds compile on their own (paths from the top of the tree), each group with
# its reason. Every one of them has file-local names (anonymous namespace, static functions,
# constants, types) that another source of the same target also defines, so that merged they would
# be defined twice. Taking a source off this list means giving those names names of their own within
# the target (a prefix, or a namespace named after the file); the build shows at once if two collide.
set(PF_UNITY_SEPARATE
  # Common tools: Lower.
  commtool/filespec.cpp
)
