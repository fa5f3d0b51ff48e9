// Qt's own texts (context menus, standard dialogs) in Simplified Chinese, to match the
// window: 撤销, 剪切, 复制, 粘贴 rather than Undo, Cut, Copy, Paste.
//
//   QTranslator qtTexts;  LoadChineseQtTexts(&qtTexts);   // before the window is made
#pragma once

class QTranslator;

namespace lirato {

// Loads qtbase_zh_CN from Qt's translations folder into translator and installs it in the
// running application, which must exist and outlive neither translator nor the window.
// False when the file is missing (Qt then keeps its English texts).
bool LoadChineseQtTexts(QTranslator* translator);

}  // namespace lirato
