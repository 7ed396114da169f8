// The browser's views ("Class", "Member", "Boxes", "Text", "Source"): their descriptors register
// themselves when their modules are part of the program.
#pragma once

// Makes sure the browser views' descriptors are part of the program.
void LinkBrowserViews();
