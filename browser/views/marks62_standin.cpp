// Stand-in for the browser views' object behind application interface 62 (the registry that the
// buffer save asks about each saved file), until the browser views are built: it answers its id.
#include "quillcomp.h"

cQuillPlaceholder* CreateBrowserMarks() { return new cQuillPlaceholder("browser marks registry", kIidBrowserMarks); }
