// Stand-in for the class wizard's launcher factory inside the editor library (application
// interface 59), until the class wizard is built: the launcher answers its id and launches nothing.
#include "quillcomp.h"

cQuillPlaceholder* CreateClassWizardLauncher() { return new cQuillPlaceholder("class-wizard launcher", kIidClassWizard); }
