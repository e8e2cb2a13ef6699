#pragma once

// The body of the music sheet: what the robot can play, and "Abrir YouTube Music".

#include "app_export.h"
#include "screens/store/sheet_body.h"

namespace tavik {

class AppContext;
class TextButton;

class TAVIK_APP_EXPORT MusicaModalContent : public SheetBody {
    Q_OBJECT
public:
    MusicaModalContent(AppContext &ctx, QWidget *parent = nullptr);
    TextButton *abrirButton() const { return m_abrir; }

private:
    TextButton *m_abrir = nullptr;
};

}  // namespace tavik
