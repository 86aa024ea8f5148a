// The screen dialogue the sector functions share: the board name prompt and
// the message for a sector file that was never built.
#include "dialogue/field_editor.h"
#include "platform/base/text.h"
#include "sectors/sector_file.h"
#include "terminal/main_loop.h"

namespace dorvane {

// Leaves the typed name in MatchedText as it was entered; callers do the upper-casing.
void AskForBoardName(Session& s) {
  const Text& E = s.EscPrefix;
  s.Write(E + "1;37;40m" + E + "2J");
  s.Write(s.TitleBar);
  s.Write(E + "1;37;47m" + chr(221) + " Please enter the 6 letter combination you have designated for this BBS below." +
          E + "1;30;47m" + chr(222));
  s.Write(E + "1;37;44m" + chr(221) + repeat_char(78, ' ') + E + "1;30;44m" + chr(222));
  // The label's 28 characters fill columns 3 to 30, so the field at column 32 follows one blank.
  s.Write(E + "3;3H" + E + "1;37;44mSector Information Filename:");
  EditField(s, 3, 32, 6);
  TakeDefaultBoardName(s);
}

void TakeDefaultBoardName(Session& s) {
  // Only CR on an empty field takes the default; after Esc the name stays empty, which a caller
  // can still tell apart.
  if (s.MatchedText.empty() && s.PendingKey == "\r") s.MatchedText = s.DefaultSectorFileName;
}

Text BoardNamePrompt(Session& s, bool list_before_test) {
  const Text& E = s.EscPrefix;
  AskForBoardName(s);
  Text name = upper(s.MatchedText);
  // Stored before the letters are tested, so the entry is set even when the name is then refused.
  if (list_before_test) s.FilesInUse[3] = ltrim(rtrim(name));
  // An empty name passes this loop and is returned, so the caller has to deal with it, as
  // DownloadSectorData does by showing the main screen.
  for (char c : name) {
    if (c >= 'A' && c <= 'Z') continue;
    s.Write("\r\r\n");
    s.Write(E + "5;1H");
    s.Write(E + "1;37;40mInvalid Filename. Aborting function.\r\n");
    ResumeMainLoop(s);
  }
  return name;
}

void ShowMissingFileMessage(Session& s) {
  const Text& E = s.EscPrefix;
  s.Write("\r\r\n");
  s.Write(E + "1;31;40mZAXCON BUILT FILE DOES NOT EXIST!\r\n");
  s.Write(E + "0;37;40mYou need to do a sector download (F4 key) and compile it to the ZAX format.\r\n");
  s.Write(E + "0;37;40m" + "Function Aborted!\r\n");
}

}  // namespace dorvane
