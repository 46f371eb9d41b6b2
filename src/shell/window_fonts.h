#pragma once
// The two font settings applied to the panes: WindowFont to the drive pane, the tree and the file
// windows, PanelFont to the status panel's values and message line. Any thread.
void ApplyWindowFont(const char* font);
void ApplyPanelFont(const char* font);
