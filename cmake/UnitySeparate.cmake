# Sources that unity builds compile on their own (paths from the top of the tree), each group with
# its reason. A source belongs here only while it has file-local names (anonymous namespace, static
# functions, constants, types, macros) that another source of the same target also defines, so that
# merged they would be defined twice. Every source merges today, so the list is empty: the list and
# its mechanism (cmake/Build.cmake) stay for the next source that cannot.
# Rather than adding a source, give its names names of their own within the target: one shared copy
# in an internal header where two helpers are the same logic, otherwise a name of its own (rename,
# never overload, so that no call silently picks another function); a test file keeps its helpers
# and tests in a namespace named after the file. The build shows at once if two names collide.
set(PF_UNITY_SEPARATE
)
