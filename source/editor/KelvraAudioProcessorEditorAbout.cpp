#include "KelvraAudioProcessorEditor.h"

// The about box and the update notice are not built yet: the logo and the badge do nothing.
void KelvraAudioProcessorEditor::showAboutWindow()
{
}
