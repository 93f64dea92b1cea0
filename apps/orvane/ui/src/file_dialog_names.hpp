// Names for assistive technology on the controls of the toolkit's own open-file dialog (Qt
// Quick's, used where the platform offers none): its file rows show their file's name but carry
// no text of their own, so a screen reader met unnamed rows and could not pick a file.
#pragma once

class QObject;
class QQuickItem;
class QQuickWindow;

namespace orvane::ui {

// Names the controls of the file dialog shown in `window`, now and as the dialog makes them:
// each file row by its file's name (a list item, " · Selected" added while it is the chosen
// row, as the window's own lists say it), each button by the text it shows, the button to the
// folder above as "Parent folder"; makes the file list a stop of Tab, after the folder's path
// and before the filter, and chooses the row the keyboard moves to, so Open acts on it. Does
// nothing when no such dialog is shown. All of it ends with `owner` (the dialog). UI thread.
void name_file_dialog_controls(QQuickWindow& window, QObject* owner);

// The file list of the file dialog shown in `window` (its items lie in the window's overlay, below
// the content item by their item parents only); none when no such dialog is shown.
QQuickItem* file_dialog_list(QQuickWindow& window);

// Deletes `popup`, a popup of the toolkit's own dialogs, with every item it holds hidden first.
// An item the toolkit deletes gives its child items up, and a child that was shown while only its
// parent was hidden shows again for that moment: with a screen reader listening, the toolkit then
// told of it as shown from a control half deleted and the program died. Hidden beforehand, no
// item shows while the popup is deleted. UI thread.
void delete_toolkit_popup(QObject* popup);

}  // namespace orvane::ui
