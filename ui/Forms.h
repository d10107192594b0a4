// The forms of the editor, created once at start-up and kept until the end:
// the main window first, then the dialogs in a fixed order.
#pragma once

class TMainForm;

extern TMainForm* MainForm;

// Creates the main window and the dialogs.
void CreateForms();
// Destroys them in the reverse order.
void DestroyForms();
