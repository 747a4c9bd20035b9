/*
 * Exercises the shared widgets the way a person or a screen reader would: driver helpers find
 * children by object name and click them or press keys, and QAccessible interfaces report roles,
 * names, states and actions. Tests that depend on the theme run under both light and dark;
 * AppTheme::applyToApplication changes the whole application, so they switch back to light when
 * done and later tests start from it. Colour checks sample grabbed pixels and use the WCAG
 * contrast ratio computed here. The last tests cover runChange, which reports a failed change in
 * the window's snack bar, SectionHandle, and the support helpers unnamedControls and
 * saveScreenshots.
 */
#include "core/common/change_notifier.h"
#include "core/common/errors.h"
#include "core/theme/app_theme.h"
#include "core/theme/status_colors.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/badge.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/empty_state_view.h"
#include "core/widgets/error_banner.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/run_change.h"
#include "core/widgets/form_fields.h"
#include "core/widgets/search_field.h"
#include "core/widgets/section_handle.h"
#include "core/widgets/segmented_buttons.h"
#include "core/widgets/snack_bar.h"
#include "support/accessibility.h"
#include "support/screenshots.h"
#include "support/widget_driver.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QSignalSpy>
#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QCoroSignal>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

using namespace kovalta;
using namespace kovalta::testing;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The retry button exists only when a retry action is passed, each button runs its own callback
// once per click, and no control is left without an accessible name.
TEST(ErrorBanner, RetryShownOnlyWhenGivenAndEachButtonRunsItsAction) {
    int closed = 0, retried = 0;
    ErrorBanner withRetry(
        QStringLiteral("Sin conexión"), [&] { ++closed; }, [&] { ++retried; });
    withRetry.show();
    click(&withRetry, QStringLiteral("error_banner_retry_button"));
    click(&withRetry, QStringLiteral("error_banner_close_button"));
    EXPECT_EQ(retried, 1);
    EXPECT_EQ(closed, 1);
    EXPECT_THAT(unnamedControls(&withRetry), IsEmpty());

    // Only a close action is given, so no retry button is built.
    ErrorBanner withoutRetry(QStringLiteral("Sin conexión"), [] {});
    EXPECT_EQ(tryFindWidget(&withoutRetry, QStringLiteral("error_banner_retry_button")), nullptr);
}

TEST(EmptyStateView, ShowsItsTextsAndOffersTheActionOnlyWhenLabelled) {
    int pressed = 0;
    // With an action label and a callback a button is built; without them, as for informative
    // below, there is none.
    EmptyStateView withAction(QStringLiteral("No hay viajes"), QStringLiteral("Crea uno"), QStringLiteral("flight"),
                              QStringLiteral("Crear primer viaje"), [&] { ++pressed; });
    EXPECT_EQ(find<QLabel>(&withAction, QStringLiteral("empty_state_title"))->text(), QStringLiteral("No hay viajes"));
    withAction.show();
    click(&withAction, QStringLiteral("empty_state_action_button"));
    EXPECT_EQ(pressed, 1);

    EmptyStateView informative(QStringLiteral("Sección en preparación"), QStringLiteral("Pronto"),
                               QStringLiteral("construction"));
    EXPECT_EQ(tryFindWidget(&informative, QStringLiteral("empty_state_action_button")), nullptr);
}

TEST(EmptyStateView, AMessageLongerThanItsWidthWrapsWithoutBeingCut) {
    EmptyStateView view(QStringLiteral("No hay viajes registrados aún"),
                        QStringLiteral("Comienza creando un viaje de trabajo para registrar y comprobar tus viáticos "
                                       "corporativos"),
                        QStringLiteral("flight_takeoff"), QStringLiteral("Crear primer viaje"));
    view.resize(1280, 720);
    view.show();
    // Forces the layout now rather than on a later event loop pass, so the label already has its
    // final width.
    view.layout()->activate();
    auto* message = find<QLabel>(&view, QStringLiteral("empty_state_message"));
    // Height the label needs at its width; needing more than one and a half lines proves it
    // wrapped, so with 20-pixel lines it must exceed 30.
    const int needed = message->heightForWidth(message->width());
    ASSERT_GT(needed, message->fontMetrics().height() * 3 / 2) << "the message wraps";
    // Holding at least the needed height means no wrapped line is cut off.
    EXPECT_GE(message->height(), needed);
}

// A plain badge reads as static text with no actions; one made pressable through the last argument
// reads as a button that offers press.
TEST(Badge, AScreenReaderHearsALabelUnlessItCanBePressed) {
    Badge label(QStringLiteral("Pendiente de sincronizar"), QStringLiteral("cloud_upload"), Qt::black, Qt::white);
    Badge pressable(QStringLiteral("PDF"), QStringLiteral("picture_as_pdf"), Qt::black, Qt::white, nullptr, true);
    QAccessibleInterface* text = QAccessible::queryAccessibleInterface(&label);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->role(), QAccessible::StaticText);
    EXPECT_EQ(text->text(QAccessible::Name), QStringLiteral("Pendiente de sincronizar"));
    EXPECT_TRUE(!text->actionInterface() || text->actionInterface()->actionNames().isEmpty());
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(&pressable);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->role(), QAccessible::Button);
    ASSERT_NE(button->actionInterface(), nullptr);
    EXPECT_TRUE(button->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
}

TEST(EllipsisLabel, KeepsItsWholeTextAndLetsALayoutNarrowIt) {
    const QString title = QStringLiteral("Editar empresa: Comercializadora de Servicios del Norte");
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* label = new EllipsisLabel(title, &window);
    row->addWidget(label);
    window.resize(160, 60);
    window.show();
    // The window gives the label at most 160 pixels, less than the title needs, yet its text and
    // accessible name keep the whole title, so any eliding happens only in drawing.
    EXPECT_LE(label->width(), 160) << "the layout may give it less than its text needs";
    EXPECT_EQ(label->text(), title);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name), title);
}

// Of the visible tool buttons, only the search field's clear button reads as a button; field icons
// read as graphics named after their field and offer no action.
TEST(FieldIcons, AreHeardAsPicturesAndOnlyTheClearButtonAsAButton) {
    QWidget form;
    auto* search =
        new SearchField(QStringLiteral("f"), QStringLiteral("Buscar..."), QStringLiteral("Buscar cosas"), &form);
    auto* user = new QLineEdit(&form);
    addFieldIcon(user, QStringLiteral("person_outline"), QStringLiteral("Usuario"));
    // Text in the field makes the clear button visible; hidden icons are skipped in the loop.
    search->setText(QStringLiteral("taxi"));
    form.show();
    QStringList buttons;
    QStringList pictures;
    for (auto* icon : form.findChildren<QToolButton*>()) {
        if (!icon->isVisible()) continue;
        QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(icon);
        ASSERT_NE(heard, nullptr);
        if (heard->role() == QAccessible::Button) buttons << heard->text(QAccessible::Name);
        if (heard->role() == QAccessible::Graphic) {
            pictures << heard->text(QAccessible::Name);
            EXPECT_TRUE(!heard->actionInterface() || heard->actionInterface()->actionNames().isEmpty());
        }
    }
    EXPECT_EQ(buttons, QStringList{"Limpiar búsqueda"});
    // Sorted, so the check does not depend on the order findChildren returns.
    pictures.sort();
    EXPECT_EQ(pictures, (QStringList{"Buscar", "Usuario"}));
}

// Blanks alone keep the clear action hidden; the three textChanged signals come from "   ", "
// hotel " and the clear.
TEST(SearchField, OffersToClearOnlyWhileItHoldsMoreThanBlanks) {
    SearchField field(QStringLiteral("f"), QStringLiteral("Buscar..."), QStringLiteral("Buscar cosas"), nullptr);
    QSignalSpy changes(&field, &QLineEdit::textChanged);
    QAction* clear = field.clearAction();
    EXPECT_EQ(clear->objectName(), "f_clear");
    EXPECT_EQ(clear->text(), "Limpiar búsqueda");
    EXPECT_FALSE(clear->isVisible());
    field.setText(QStringLiteral("   "));
    EXPECT_FALSE(clear->isVisible());
    field.setText(QStringLiteral(" hotel "));
    EXPECT_TRUE(clear->isVisible());
    clear->trigger();
    EXPECT_EQ(field.text(), "");
    EXPECT_FALSE(clear->isVisible());
    EXPECT_EQ(changes.count(), 3);

    // A screen restoring its filters sets the text without hearing it back,
    // and the clear action still follows the text.
    field.setTextQuietly(QStringLiteral("taxi"));
    EXPECT_TRUE(clear->isVisible());
    field.setTextQuietly({});
    EXPECT_FALSE(clear->isVisible());
    EXPECT_EQ(changes.count(), 3);
}

// Pressing through the accessibility interface picks a segment just as a click does.
TEST(SegmentedButtons, AScreenReaderChoosesASegmentAsAClickDoes) {
    SegmentedButtons segments(
        {{QStringLiteral("uno"), QStringLiteral("Uno")}, {QStringLiteral("dos"), QStringLiteral("Dos")}}, 0);
    QList<int> picked;
    QObject::connect(&segments, &SegmentedButtons::picked, [&](int index) { picked << index; });
    segments.show();
    QAccessibleInterface* second = QAccessible::queryAccessibleInterface(findWidget(&segments, QStringLiteral("dos")));
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second->actionInterface(), nullptr);
    // One of a set, not a check box: screen readers say which one is chosen.
    EXPECT_EQ(second->role(), QAccessible::RadioButton);
    EXPECT_EQ(second->text(QAccessible::Name), QStringLiteral("Dos"));
    EXPECT_TRUE(second->state().checkable);
    EXPECT_FALSE(second->state().checked);
    second->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(picked, QList<int>{1});
    EXPECT_EQ(segments.checked(), 1);
    EXPECT_TRUE(second->state().checked);
    // A reader that toggles instead chooses too, and never unchecks the choice in force.
    QAccessibleInterface* first = QAccessible::queryAccessibleInterface(findWidget(&segments, QStringLiteral("uno")));
    first->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(picked, (QList<int>{1, 0}));
    EXPECT_TRUE(first->state().checked);
}

// Setting a segment from code moves the check without emitting picked, while a click always emits,
// even on the segment already checked.
TEST(SegmentedButtons, KeepsExactlyOneCheckedAndReportsOnlyWhatAPersonPicks) {
    SegmentedButtons segments({{QStringLiteral("uno"), QStringLiteral("Uno")},
                               {QStringLiteral("dos"), QStringLiteral("Dos")},
                               {QStringLiteral("tres"), QStringLiteral("Tres")}},
                              1);
    QList<int> picked;
    QObject::connect(&segments, &SegmentedButtons::picked, [&](int index) { picked << index; });
    segments.show();
    auto checkedNames = [&] {
        QStringList names;
        for (auto* button : segments.findChildren<QPushButton*>())
            if (button->isChecked()) names << button->objectName();
        return names;
    };
    EXPECT_EQ(checkedNames(), QStringList{"dos"});
    // Each segment carries its place in the row, first, middle or last, as the position property.
    EXPECT_EQ(find<QPushButton>(&segments, QStringLiteral("uno"))->property("position"), "first");
    EXPECT_EQ(find<QPushButton>(&segments, QStringLiteral("dos"))->property("position"), "middle");
    EXPECT_EQ(find<QPushButton>(&segments, QStringLiteral("tres"))->property("position"), "last");

    click(&segments, QStringLiteral("tres"));
    // The second click on the checked segment still emits picked but leaves it the only one
    // checked.
    click(&segments, QStringLiteral("tres"));
    EXPECT_EQ(checkedNames(), QStringList{"tres"});
    segments.setChecked(0);
    EXPECT_EQ(checkedNames(), QStringList{"uno"});
    EXPECT_EQ(segments.checked(), 0);
    EXPECT_THAT(picked, ElementsAre(2, 2)) << "a click on the checked one counts; setChecked does not";
}

// WCAG contrast ratio of two colours, 1 to 21.
double contrast(const QColor& a, const QColor& b) {
    // Relative luminance: each sRGB channel is first made linear, then weighted by how bright it
    // looks.
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // Lighter over darker, each plus 0.05: black against white gives (1 + 0.05) / (0 + 0.05) = 21,
    // and equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(ConfirmDialog, TheActionButtonIsFilledInItsToneWithReadableText) {
    for (const bool dark : {false, true}) {
        AppTheme::applyToApplication(dark);
        const AppTheme& theme = AppTheme::current();
        const StatusColors colors = StatusColors::of(theme);
        // An empty tone means the default primary fill; each named tone maps to the colour its
        // button should be filled with.
        const std::pair<QString, QColor> tones[] = {{QString(), theme.scheme().primary},
                                                    {QStringLiteral("error"), theme.scheme().error},
                                                    {QStringLiteral("warning"), colors.darkOrange},
                                                    {QStringLiteral("success"), colors.success}};
        for (const auto& [tone, fill] : tones) {
            std::unique_ptr<AppDialog> dialog(newConfirmDialog(nullptr, {.title = QStringLiteral("¿Seguro?"),
                                                                         .text = QStringLiteral("Texto"),
                                                                         .actionLabel = QStringLiteral("Hacer"),
                                                                         .actionObjectName = QStringLiteral("act"),
                                                                         .tone = tone}));
            dialog->show();
            const QImage button = find<QPushButton>(dialog.get(), QStringLiteral("act"))->grab().toImage();
            // Inside the rounded left end, clear of the label.
            EXPECT_EQ(button.pixelColor(10, button.height() / 2).name(), fill.name())
                << "tone '" << tone.toStdString() << "', dark " << dark;
            const QColor text =
                find<QPushButton>(dialog.get(), QStringLiteral("act"))->palette().color(QPalette::ButtonText);
            // 4.5 is the WCAG AA minimum for normal-size text.
            EXPECT_GE(contrast(text, fill), 4.5)
                << "tone '" << tone.toStdString() << "', dark " << dark << ", text " << text.name().toStdString();
        }
    }
    // Back to light, because the theme is application-wide and later tests expect it.
    AppTheme::applyToApplication(false);
}

// Escape closes only a dismissible dialog; Enter presses a filled button without closing the
// dialog, and a text-variant button is not pressed by Enter.
TEST(AppDialogKeys, EscapeClosesOnlyADismissibleDialogAndEnterPressesOnlyADefaultButton) {
    struct Case {
        const char* name;
        bool dismissible;
        const char* buttonVariant;  // "filled" is the default button, "text" is not
        Qt::Key key;
        bool closes;
        bool presses;
    };
    const Case cases[] = {
        {"escape, dismissible", true, "filled", Qt::Key_Escape, true, false},
        {"escape, not dismissible", false, "filled", Qt::Key_Escape, false, false},
        {"enter, default button", false, "filled", Qt::Key_Return, false, true},
        {"enter, no default button", true, "text", Qt::Key_Return, false, false},
    };
    for (const Case& c : cases) {
        // A fresh dialog for each case, so a dialog closed by one case does not carry into the
        // next.
        AppDialog dialog(QStringLiteral("Pregunta"), {}, {}, 400, nullptr);
        dialog.setDismissible(c.dismissible);
        dialog.addParagraph(QStringLiteral("Texto"));
        QPushButton* button = dialog.addButton(QStringLiteral("Hacer"), QString::fromLatin1(c.buttonVariant));
        QSignalSpy pressed(button, &QPushButton::clicked);
        dialog.show();
        pressKey(&dialog, c.key);
        EXPECT_EQ(!dialog.isVisible(), c.closes) << c.name;
        EXPECT_EQ(pressed.count(), c.presses ? 1 : 0) << c.name;
    }
}

namespace {
// A change that waits for `release`, then fails when told to.
QCoro::Task<> heldChange(ChangeNotifier* release, bool fails) {
    // Suspends until release notifies, so the test decides when the change ends.
    co_await qCoro(release, &ChangeNotifier::changed);
    if (fails) throw StateError(QStringLiteral("sin permiso"));
}
}  // namespace

// A focused button must look different from its grab taken before focus, in each theme.
TEST(KeyboardFocus, IconAndTextButtonsShowWhereTheFocusIsInBothThemes) {
    for (const bool dark : {false, true}) {
        AppTheme::applyToApplication(dark);
        QWidget window;
        auto* row = new QHBoxLayout(&window);
        auto* start = new QPushButton(QStringLiteral("Inicio"), &window);
        auto* icon = new QToolButton(&window);
        icon->setIcon(MaterialIcons::icon(QStringLiteral("refresh"), AppTheme::current().scheme().onSurface));
        icon->setAccessibleName(QStringLiteral("Actualizar"));
        auto* text = new QPushButton(QStringLiteral("Guardar"), &window);
        text->setProperty("variant", QStringLiteral("outlined"));
        for (QWidget* w : {static_cast<QWidget*>(start), static_cast<QWidget*>(icon), static_cast<QWidget*>(text)})
            row->addWidget(w);
        window.show();
        window.activateWindow();
        // Focus moves only within the active window, so the test waits for activation before
        // tabbing.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        start->setFocus();
        const QImage iconBefore = icon->grab().toImage(), textBefore = text->grab().toImage();
        // Tab, as a keyboard user moves; a click does not focus these buttons.
        pressKey(start, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), icon);
        EXPECT_NE(icon->grab().toImage(), iconBefore) << "dark " << dark;
        pressKey(icon, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), text);
        EXPECT_NE(text->grab().toImage(), textBefore) << "dark " << dark;
    }
    AppTheme::applyToApplication(false);
}

TEST(RunChange, TellsAFailureInTheSnackBarUnlessTheScreenIsGone) {
    QWidget window;
    window.show();
    SnackBar* snack = SnackBar::of(&window);
    ChangeNotifier release;
    const QString prefix = QStringLiteral("Error al guardar: ");

    // The change starts before release fires, so it is already waiting on the signal when
    // notifyListeners runs.
    QCoro::Task<bool> failing = runChange(&window, heldChange(&release, true), prefix);
    release.notifyListeners();
    EXPECT_FALSE(runTask(std::move(failing)));
    // The snack shows the prefix followed by the error's text, which for this error reads "Bad
    // state: " and its message.
    EXPECT_EQ(snack->currentText(), QStringLiteral("Error al guardar: Bad state: sin permiso"));
    // Hidden, so the next checks start with no snack showing.
    snack->hideCurrent();

    QCoro::Task<bool> through = runChange(&window, heldChange(&release, false), prefix);
    release.notifyListeners();
    EXPECT_TRUE(runTask(std::move(through)));
    // A change that succeeds returns true and shows nothing.
    EXPECT_FALSE(snack->isShowing());

    auto* screen = new QWidget(&window);
    // The screen is deleted before the change fails, so the failure still returns false but is not
    // shown.
    QCoro::Task<bool> orphaned = runChange(screen, heldChange(&release, true), prefix);
    delete screen;
    release.notifyListeners();
    EXPECT_FALSE(runTask(std::move(orphaned)));
    EXPECT_FALSE(snack->isShowing());
}

TEST(SectionHandle, RefreshesOnlyWhileTheAttachedViewExists) {
    SectionHandle handle;
    handle.refresh();  // nothing attached: nothing happens
    int refreshed = 0;
    auto* view = new QObject;
    // Attached to a plain QObject; deleting it detaches the handle, so only the refresh in between
    // runs the callback.
    handle.attach(view, [&] { ++refreshed; });
    handle.refresh();
    delete view;
    handle.refresh();
    EXPECT_EQ(refreshed, 1);
    EXPECT_FALSE(handle.isAttached());
}

// Lists each visible control a person can act on that has no accessible name, as "objectName
// (Class)"; a label is not listed, and neither is a control named outright or by a buddy label.
TEST(UnnamedControls, ListsActionableControlsWithoutANameOnly) {
    QWidget root;
    auto* layout = new QVBoxLayout(&root);
    auto* unnamedButton = new QToolButton(&root);
    unnamedButton->setObjectName(QStringLiteral("icon_only"));
    auto* namedButton = new QToolButton(&root);
    namedButton->setToolTip(QStringLiteral("Cerrar"));
    namedButton->setAccessibleName(namedButton->toolTip());
    auto* label = new QLabel(QStringLiteral("&Nombre"), &root);
    auto* labelled = new QLineEdit(&root);
    // The buddy lends the label's text as the line edit's name.
    label->setBuddy(labelled);
    auto* unlabelled = new QLineEdit(&root);
    unlabelled->setObjectName(QStringLiteral("bare_field"));
    auto* hidden = new QToolButton(&root);
    for (QWidget* w :
         {static_cast<QWidget*>(unnamedButton), static_cast<QWidget*>(namedButton), static_cast<QWidget*>(label),
          static_cast<QWidget*>(labelled), static_cast<QWidget*>(unlabelled), static_cast<QWidget*>(hidden)})
        layout->addWidget(w);
    root.show();
    // Hidden after show, so it is skipped though it has no name.
    hidden->hide();
    EXPECT_THAT(unnamedControls(&root),
                ElementsAre(QStringLiteral("icon_only (QToolButton)"), QStringLiteral("bare_field (QLineEdit)")));
}

TEST(Screenshots, SavesEachThemeAndSize) {
    // The builder returns a new page; files are checked for a light and a dark variant, each at
    // its own size.
    saveScreenshots(QStringLiteral("shared-states"), [] {
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        column->addWidget(new ErrorBanner(
            QStringLiteral("Error al cargar los viajes: Bad state: sin conexión"), [] {}, [] {}));
        column->addWidget(new EmptyStateView(QStringLiteral("No hay viajes registrados aún"),
                                             QStringLiteral("Comienza creando un viaje de trabajo."),
                                             QStringLiteral("flight_takeoff"), QStringLiteral("Crear primer viaje")),
                          1);
        return page;
    });
    // Files are named after the given prefix and the variant, theme then size, inside
    // screenshotsFolder.
    for (const char* variant : {"light-1280x720", "dark-960x640"})
        EXPECT_TRUE(QFileInfo::exists(QStringLiteral("%1/shared-states-%2.png").arg(screenshotsFolder(), variant)))
            << variant;
}
