// Runs the Qt Quick Test files (tst_*.qml) against the Orvane.Ui module.
#include <QObject>
#include <QQmlEngine>
#include <QtQuickTest/quicktest.h>

#include "shadow_image_provider.hpp"

// The module is linked statically without a plugin; this is its registration.
void qml_register_types_Orvane_Ui();

class Setup : public QObject {
    Q_OBJECT
public:
    Setup() { qml_register_types_Orvane_Ui(); }

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine* engine) {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        orvane::ui::install_ui_engine_extras(*engine);
    }
};

QUICK_TEST_MAIN_WITH_SETUP(orvane_ui_qml, Setup)

#include "quick_test_main.moc"
