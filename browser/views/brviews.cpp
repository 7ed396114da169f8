// The browser's views and the registration of their descriptors (see brviews.h).
#include "brviews.h"

#include "classpv.h"
#include "editpv.h"
#include "hierpv.h"

void LinkBrowserViews() {
  // The class frame's panes: the class and member lists and the source-text view; the hierarchy
  // frame's graph.
  LinkClassViews();
  LinkEditPV();
  LinkHierarchyView();
}
