// The window stage: the launcher form, its buttons, and the toolkit's event loop.
#pragma once

// Builds the form from the catalogue and runs it until the toolkit ends its loop.
void RunWindowStage();
