// The least a tweak library can be: linked against the same platform libraries
// as Quorvel, with one load-time initialiser that does nothing. Its start-up is
// the floor that Quorvel's is measured against.

#include "uikit/UIView.h"

[[gnu::constructor]] static void emptyTweakLoad() {}

// Keeps the link to the platform libraries, as a real tweak's use of them would.
[[gnu::used]] static Class emptyTweakViewClass() { return UIView::classObject(); }
