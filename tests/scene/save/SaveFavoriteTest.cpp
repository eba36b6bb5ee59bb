/*
 * Drives the save dialog and its name field through taps, keys and simulated time, then checks the
 * list stored under "favArray", the error clips and the static saveFavorite state. SaveWorld fills
 * the static search values and leaves the results up; a test then opens the dialog from their
 * button and taps save or cancel, while NameWorld opens it in its constructor. Because favURL,
 * favType, favText and onStage are static, they belong to no single dialog and outlive each world.
 * Closing shows in two steps: onStage falls at once, and the object is checked for being gone
 * after deliver().
 */
#include "ResultsFixture.h"

#include "app/save/addFavBtn.h"
#include "app/save/saveFavorite.h"
#include "platform/display/TextField.h"

#include <gtest/gtest.h>

using app::saveFavorite;
using app::startScreen;
using pv::json::Value;
using resultsTest::offersText;
using resultsTest::ResultsWorld;

namespace {

// Saved as the second part of an entry, character for character. Tests put the same constant into
// the stored list when they want a match by address.
const std::string searchUrl = "https://api.pluvenar.test/api/vesk.pl?find_ammo=1&gun=handgun&grains=115";

// Results up over the home screen, a search sent, and the save dialog opened from them.
struct SaveWorld : ResultsWorld {
    SaveWorld() {
        appData().set("FeaturesDemo", "done");
        open("genericSearchResults", offersText(3));
        // These statics survive from one test to the next, so every world writes them again.
        // Without this, a test that clears favURL would leave the next one with nothing to save.
        saveFavorite::favURL = searchUrl;
        saveFavorite::favType = "ammo";
        // The dialog proposes only "115 Grain Ammo" out of this text; the brand and caliber part
        // and the empty keywords() and exclude() do not reach the name.
        saveFavorite::favText = "ANY ANY, 115 Grain Ammo, keywords(), exclude()";
    }
    // Opens the dialog by a tap at stage coordinates, so the button must really be reachable
    // there. The raw pointer is good only while the dialog lives; tests that look past its closing
    // hold a pv::Weak besides.
    saveFavorite* openDialog() {
        auto* results = opener.screen();
        scene().tap(centre(*results->favBtn->btn).x, centre(*results->favBtn->btn).y);
        return results->favBtn->newFav.get();
    }
    // The bounds are asked for in the stage's space, because taps are given there and the object
    // may sit inside moved or scaled parents. Bounds of x 100, y 200, width 60 and height 40 give
    // (130, 220).
    pv::Point centre(pv::DisplayObject& obj) {
        pv::Rect r = obj.bounds(&rt().stage());
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    void tapOn(pv::DisplayObject& obj) {
        pv::Point c = centre(obj);
        scene().tap(c.x, c.y);
    }
    // The error clips on the dialog, by name.
    std::vector<std::string> errors(saveFavorite& d) {
        // rfind with start 0 can match only at the very beginning, so this is a prefix test. The
        // rest of the name tells the reason: 2 for a name already stored, 3 for a full list, 4 for
        // an address already stored, Save for a failed write.
        std::vector<std::string> out;
        for (int i = 0; i < d.numChildren(); ++i)
            if (d.getChildAt(i)->name().rfind("favoritesError", 0) == 0)
                out.push_back(d.getChildAt(i)->name());
        return out;
    }
    // Returns a copy, so a value kept from before a save does not change with the list. A missing
    // key comes back as a null value, which differs from an empty array.
    Value stored() {
        const Value* v = favorites().get("favArray");
        return v ? *v : Value();
    }
};

Value entries(size_t n) {
    Value list = Value::array();
    for (size_t i = 0; i < n; ++i)
        list.push_back(Value::array({"fav " + std::to_string(i), "https://h/" + std::to_string(i), "gun"}));
    return list;
}

} // namespace

TEST(SaveDialog, OpensOverTheResultsWithTheProposedName) {
    SaveWorld w;
    EXPECT_FALSE(saveFavorite::onStage);
    saveFavorite* d = w.openDialog();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(saveFavorite::onStage);
    EXPECT_EQ(d->parent(), w.opener.screen()->parent()) << "on the screen that holds the results";
    EXPECT_EQ(d->parent()->topmost(), d);
    EXPECT_EQ(d->y(), -150);
    EXPECT_EQ(d->bookmarkName->text(), "115 Grain Ammo");
}

TEST(SaveDialog, SavesTheFirstFavouriteAndCloses) {
    SaveWorld w;
    saveFavorite* d = w.openDialog();
    // Taken while the dialog is alive, since d must not be used once the save has closed it.
    pv::Weak<saveFavorite> dialog(d);
    // Read before the tap: the check below needs only that the count has risen by closing, not by
    // how much.
    const int gc = w.rt().garbageCollections();
    w.tapOn(*d->saveBtn);
    // The exact text also fixes the order inside an entry: name, address, type.
    EXPECT_EQ(pv::json::stringify(w.stored()), "[[\"115 Grain Ammo\",\"" + searchUrl + "\",\"ammo\"]]");
    EXPECT_EQ(w.favorites().flushed(), w.favorites().contents()) << "written at once";
    EXPECT_FALSE(saveFavorite::onStage);
    EXPECT_FALSE(w.opener.screen()->favBtn->newFav);
    EXPECT_GT(w.rt().garbageCollections(), gc);
    w.deliver();
    EXPECT_FALSE(dialog);
    EXPECT_TRUE(w.opener.isUp()) << "the results stay";
}

TEST(SaveDialog, TheNameAsTypedIsStored) {
    SaveWorld w;
    saveFavorite* d = w.openDialog();
    w.tapOn(*d->bookmarkName);
    EXPECT_EQ(w.rt().stage().focus(), d->bookmarkName);
    // Quotes, angle brackets, an ampersand and UTF-8 characters of three and four bytes, so that
    // any escaping or cutting on the way to the store would show.
    w.scene().type(" \xE2\x80\x93 \"range\" <9mm> & co \xF0\x9F\x8E\xAF");
    // Read back from the field instead of spelled out, because the tap that gave the focus also
    // placed the caret, and the typed text went in there.
    const std::string typed = d->bookmarkName->text();
    // A tap beside the field puts the keyboard away.
    w.scene().tap(600, 900);
    EXPECT_EQ(w.rt().stage().focus(), nullptr);
    w.tapOn(*d->saveBtn);
    ASSERT_TRUE(w.stored().is_array());
    EXPECT_EQ(w.stored()[0][0], typed);
}

TEST(SaveDialog, NineHundredNinetyNineIsTheMost) {
    SaveWorld w;
    // One below the limit: the first save makes 999 and passes, the next would make 1000 and is
    // refused.
    w.favorites().set("favArray", entries(998));
    saveFavorite* d = w.openDialog();
    w.tapOn(*d->saveBtn);
    EXPECT_EQ(w.stored().size(), 999u);

    d = w.openDialog();
    // A new address and a new name, so the entry just saved cannot be the reason for the refusal
    // and only the count is left.
    saveFavorite::favURL = "https://api.pluvenar.test/api/vesk.pl?find_guns=1";
    d->bookmarkName->setText("Something new");
    w.tapOn(*d->saveBtn);
    EXPECT_EQ(w.errors(*d), std::vector<std::string>{"favoritesError3"});
    EXPECT_EQ(w.stored().size(), 999u);
    EXPECT_TRUE(saveFavorite::onStage) << "the dialog stays open";
    // An error clip stays for four seconds and then goes by itself, without closing the dialog.
    w.advance(4000);
    EXPECT_TRUE(w.errors(*d).empty());
}

TEST(SaveDialog, AnAddressIsComparedBeforeANameInStoreOrder) {
    SaveWorld w;
    // The first entry matches by address and the second by name. Each entry is compared in full
    // before the next one, so "first" decides and the address error shows. A pass over all names
    // first would have given favoritesError2.
    w.favorites().set("favArray", Value::array({Value::array({"first", searchUrl, "ammo"}),
                                                Value::array({"115 Grain Ammo", "https://other", "ammo"})}));
    saveFavorite* d = w.openDialog();
    w.tapOn(*d->saveBtn);
    ASSERT_EQ(w.errors(*d), std::vector<std::string>{"favoritesError4"});
    auto* named = d->matchError->findAs<pv::TextField>("errText2");
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->text(), "\"first\"");
    // The field's height follows the name it quotes, with 10 units to spare, so a longer name is
    // not cut off.
    EXPECT_DOUBLE_EQ(named->height(), named->textHeight() + 10);
    // Past the four seconds, so the clip read after the next tap can only come from that tap.
    w.advance(4100);

    // The other order: the earlier entry's name decides.
    w.favorites().set("favArray", Value::array({Value::array({"115 Grain Ammo", "https://other", "ammo"}),
                                                Value::array({"first", searchUrl, "ammo"})}));
    w.tapOn(*d->saveBtn);
    EXPECT_EQ(w.errors(*d), std::vector<std::string>{"favoritesError2"});
    EXPECT_EQ(w.stored().size(), 2u);
}

TEST(SaveDialog, ANameDifferingOnlyInCaseIsAccepted) {
    SaveWorld w;
    // The address differs as well, so the name alone could cause a refusal; the comparison is
    // exact, and "grain" is not "Grain".
    w.favorites().set("favArray", Value::array({Value::array({"115 grain ammo", "https://other", "ammo"})}));
    saveFavorite* d = w.openDialog();
    w.tapOn(*d->saveBtn);
    EXPECT_EQ(w.stored().size(), 2u);
    EXPECT_EQ(w.stored()[1][0], "115 Grain Ammo");
}

TEST(SaveDialog, ASecondFailureWithinFourSecondsReplacesTheFirst) {
    SaveWorld w;
    w.favorites().set("favArray", Value::array({Value::array({"115 Grain Ammo", "https://other", "ammo"})}));
    saveFavorite* d = w.openDialog();
    w.tapOn(*d->saveBtn);
    ASSERT_EQ(w.errors(*d).size(), 1u);
    // A weak reference to this very clip, because matchError points to the new one after the
    // second failure.
    pv::Weak<pv::Clip> firstClip = d->matchError;
    // The second failure comes at 2000 ms. The check at 4100 ms lies past the first clip's four
    // seconds, and the one at 6000 ms is four seconds after the second, so only a wait started
    // anew passes both.
    w.advance(2000);
    w.tapOn(*d->saveBtn);
    w.deliver();
    EXPECT_EQ(w.errors(*d).size(), 1u) << "one clip at a time";
    EXPECT_FALSE(firstClip) << "the first went at once";
    w.advance(2100); // the first clip's wait would have ended here
    EXPECT_EQ(w.errors(*d).size(), 1u);
    w.advance(1900);
    EXPECT_TRUE(w.errors(*d).empty());
    EXPECT_TRUE(saveFavorite::onStage);
}

TEST(SaveDialog, BackKeyAtKeyUpClosesOnlyTheDialogAndOnlyOnce) {
    SaveWorld w;
    saveFavorite* d = w.openDialog();
    pv::Weak<saveFavorite> dialog(d);
    // The dialog looks at which key it is: Enter coming up leaves it open, Back closes it.
    w.scene().keyUp(pv::KeyCode::Enter);
    EXPECT_TRUE(saveFavorite::onStage);
    w.scene().keyUp(pv::KeyCode::Back);
    EXPECT_FALSE(saveFavorite::onStage);
    w.deliver();
    EXPECT_FALSE(dialog);
    EXPECT_TRUE(w.opener.isUp()) << "the next press reaches the layers below";
    EXPECT_TRUE(w.stored().is_null()) << "closing is no save";
    // A later dialog answers the key for itself only.
    saveFavorite* second = w.openDialog();
    ASSERT_NE(second, nullptr);
    w.tapOn(*second->cancelBtn);
    EXPECT_FALSE(saveFavorite::onStage);
    saveFavorite::onStage = true; // as another dialog would have it
    // If the cancelled dialog still listened for keys, this key-up would set the flag back to
    // false.
    w.scene().keyUp(pv::KeyCode::Back);
    EXPECT_TRUE(saveFavorite::onStage) << "a closed dialog no longer hears the key";
}

TEST(SaveDialog, WithNoSearchSentNothingIsStored) {
    SaveWorld w;
    saveFavorite::favURL.clear();
    saveFavorite* d = w.openDialog();
    w.tapOn(*d->saveBtn);
    // The key itself is absent: the save with an empty address does not even store an empty list.
    EXPECT_EQ(w.favorites().get("favArray"), nullptr);
    EXPECT_FALSE(saveFavorite::onStage) << "closed as after a save";
}

TEST(SaveDialog, AnEmptyNameCanBeStoredOnce) {
    SaveWorld w;
    saveFavorite* d = w.openDialog();
    d->bookmarkName->setText("");
    w.tapOn(*d->saveBtn);
    EXPECT_EQ(w.stored().size(), 1u);
    // Without a new address the stored entry would match by address first and give
    // favoritesError4, and the empty name would not be tested.
    saveFavorite::favURL = "https://api.pluvenar.test/api/vesk.pl?find_guns=1";
    d = w.openDialog();
    d->bookmarkName->setText("");
    w.tapOn(*d->saveBtn);
    EXPECT_EQ(w.errors(*d), std::vector<std::string>{"favoritesError2"});
}

TEST(SaveDialog, AFailedWriteKeepsTheDialogOpenAndTheListAsItWas) {
    SaveWorld w;
    w.favorites().set("favArray", entries(2));
    // Brings the written data level with the list in memory first; otherwise the comparison after
    // the failed write could differ for a reason of its own.
    ASSERT_TRUE(w.favorites().flush());
    const Value before = w.stored();
    w.favorites().setFlushResult(false);
    saveFavorite* d = w.openDialog();
    w.tapOn(*d->saveBtn);
    EXPECT_EQ(w.errors(*d), std::vector<std::string>{"favoritesErrorSave"});
    EXPECT_TRUE(saveFavorite::onStage) << "not closed as if saved";
    // The refused entry stays neither in memory nor in the written data, so a later save of
    // something else cannot carry it along.
    EXPECT_EQ(w.stored(), before);
    EXPECT_EQ(w.favorites().flushed(), w.favorites().contents());
    // Once the device takes the write the same tap saves.
    w.favorites().setFlushResult(true);
    // The same dialog is used again with its error clip still up; nothing has to be reopened, and
    // 2 entries become 3.
    w.tapOn(*d->saveBtn);
    EXPECT_EQ(w.stored().size(), 3u);
    EXPECT_FALSE(saveFavorite::onStage);
}

TEST(SaveDialog, TheNameFieldMovesUpWhenTheNameWraps) {
    SaveWorld w;
    saveFavorite* d = w.openDialog();
    // Each check lets 100 ms pass first, which gives the dialog time to follow the text. One line
    // stands at 94.45, a wrapped name 24 units higher at 70.45, and a short name brings the field
    // down again.
    w.advance(100);
    EXPECT_EQ(d->bookmarkName->y(), 94.45);
    d->bookmarkName->setText("Bexley 9mm Luger, 115 Grain Ammo, keywords(fmj range target bulk)");
    w.advance(100);
    EXPECT_EQ(d->bookmarkName->y(), 70.45);
    d->bookmarkName->setText("Short");
    w.advance(100);
    EXPECT_EQ(d->bookmarkName->y(), 94.45);
}

TEST(SaveDialog, ResultsThatCloseUnderTheDialogLeaveItsCancelWorking) {
    SaveWorld w;
    saveFavorite* d = w.openDialog();
    pv::Weak<saveFavorite> dialog(d);
    // The dialog is a child of the screen that holds the results, not of the results, so it
    // outlives them. Its cancel must then work without them.
    w.opener.close(); // e.g. the results' time limit
    w.deliver();
    ASSERT_TRUE(dialog);
    w.tapOn(*d->cancelBtn);
    EXPECT_FALSE(saveFavorite::onStage);
    w.deliver();
    EXPECT_FALSE(dialog);
}

TEST(SaveDialog, LandscapeLayoutAndSmallerErrors) {
    SaveWorld w;
    w.favorites().set("favArray", Value::array({Value::array({"x", searchUrl, "ammo"})}));
    // The turn and the sizes come before the dialog opens, so it is laid out for landscape from
    // the start.
    w.scene().rotate(pv::Orientation::RotatedLeft);
    startScreen::sWidth = 960;
    startScreen::sHeight = 640;
    saveFavorite* d = w.openDialog();
    // Landscape moves the parts 160 to the right and 20 up from their portrait places; the end of
    // the test finds the button back at 330 and 304.
    EXPECT_EQ(d->saveBtn->x(), 330 + 160);
    EXPECT_EQ(d->saveBtn->y(), 304 - 20);
    EXPECT_EQ(d->titleText->x(), 60 + 160);
    // The stored address equals searchUrl, so the save is refused and leaves a clip. It is still
    // up when the scene turns back, which shows that an open error is rescaled too, from 0.67 to
    // 1.
    w.tapOn(*d->saveBtn);
    ASSERT_TRUE(d->matchError);
    EXPECT_EQ(d->matchError->scaleX(), 0.67);
    pv::Rect card = d->bakgrnd->bounds(d);
    (void)card;
    w.scene().rotate(pv::Orientation::Default);
    EXPECT_EQ(d->saveBtn->x(), 330);
    EXPECT_EQ(d->saveBtn->y(), 304);
    EXPECT_EQ(d->matchError->scaleX(), 1);
}

// Editing the proposed name "115 Grain Ammo" as a person does: taps, drags, keys, the soft keyboard.
struct NameWorld : SaveWorld {
    // Both point into the open dialog and are good only until it closes.
    saveFavorite* d = nullptr;
    pv::TextField* name = nullptr;
    NameWorld() {
        d = openDialog();
        name = d->bookmarkName;
    }
    // A tap right at the character boundary `offset` of the name.
    void tapAt(std::size_t offset) {
        pv::Point p = scene().caretPoint(*name, offset);
        scene().tap(p.x, p.y);
    }
    // Saves and returns the name of the first entry, so it suits a list that was empty before. A
    // successful save closes the dialog, after which d and name must not be used: call it last. A
    // refused save on an empty list gives the fixed text instead of indexing a null value.
    std::string savedName() {
        tapOn(*d->saveBtn);
        return stored().is_array() ? stored()[0][0].get<std::string>() : "(nothing stored)";
    }
};

TEST(SaveDialogName, IsEditedInTheMiddle) {
    NameWorld w;
    // In "115 Grain Ammo" the digits are at 0 to 2, the space at 3 and the "G" at 4.
    w.tapAt(4);
    EXPECT_EQ(w.name->caret(), 4u) << "the tap puts the caret before \"Grain\"";
    EXPECT_EQ(w.rt().stage().focus(), w.name);
    w.scene().type("F");
    w.scene().type("M");
    w.scene().type("J ");
    EXPECT_EQ(w.name->text(), "115 FMJ Grain Ammo");
    // The typed "FMJ " left the caret at 8, before the "G". Right moves it to 9, Backspace takes
    // the "G" behind it and Delete the "r" ahead of it, so "ain" is left for "gr" to complete.
    w.scene().key(pv::KeyCode::Right);
    w.scene().key(pv::KeyCode::Backspace); // the "G"
    w.scene().key(pv::KeyCode::Delete);    // the "r"
    w.scene().type("gr");
    EXPECT_EQ(w.name->text(), "115 FMJ grain Ammo");
    w.scene().key(pv::KeyCode::End);
    w.scene().type("!");
    w.scene().key(pv::KeyCode::Home);
    w.scene().type("#");
    EXPECT_EQ(w.savedName(), "#115 FMJ grain Ammo!");
}

TEST(SaveDialogName, TypingReplacesASelection) {
    NameWorld w;
    // A drag across "Grain" selects it.
    w.scene().drag(w.scene().caretPoint(*w.name, 4), w.scene().caretPoint(*w.name, 9), 4, 200);
    EXPECT_EQ(w.name->selectedText(), "Grain");
    w.scene().type("gr");
    EXPECT_EQ(w.name->text(), "115 gr Ammo");
    // Shift and the arrows select too.
    w.scene().key(pv::KeyCode::Home, pv::KeyMod::Shift);
    EXPECT_EQ(w.name->selectedText(), "115 gr");
    w.scene().commit("9mm");
    EXPECT_EQ(w.name->text(), "9mm Ammo");
    w.scene().key(pv::KeyCode::A, pv::KeyMod::Control);
    w.scene().key(pv::KeyCode::X, pv::KeyMod::Control);
    EXPECT_EQ(w.name->text(), "");
    EXPECT_EQ(w.backend.clipboardText(), "9mm Ammo");
    w.scene().key(pv::KeyCode::V, pv::KeyMod::Control);
    // The first paste leaves the caret behind its text, so the second adds to it instead of
    // replacing it.
    w.scene().key(pv::KeyCode::V, pv::KeyMod::Control);
    EXPECT_EQ(w.savedName(), "9mm Ammo9mm Ammo");
}

TEST(SaveDialogName, EnterBreaksNoLineAndLeavesTheDialogOpen) {
    NameWorld w;
    w.tapOn(*w.name);
    w.scene().key(pv::KeyCode::End);
    w.scene().key(pv::KeyCode::Enter);
    w.scene().type("\n"); // what a window's Enter key typed
    // Carriage return and line feed are dropped, not turned into a space, so "range" and "day"
    // join to "rangeday".
    w.scene().type(" range\r\nday");
    w.scene().commit("\n"); // a soft keyboard's Enter
    w.advance(100);
    EXPECT_TRUE(saveFavorite::onStage) << "Enter is no save";
    EXPECT_EQ(w.name->numLines(), 1);
    EXPECT_EQ(w.name->y(), saveFavorite::oneLineY);
    EXPECT_EQ(w.savedName(), "115 Grain Ammo rangeday");
}

TEST(SaveDialogName, ACompositionShowsAtTheCaretAndCommitsThere) {
    NameWorld w;
    w.tapAt(3);
    // Composed text lives only in shownText and shownCaret until it is committed: caret 3 plus the
    // four characters of " Ran" shows at 7.
    w.scene().compose(" Ran");
    EXPECT_EQ(w.name->text(), "115 Grain Ammo") << "composed text is not the name yet";
    EXPECT_EQ(w.name->shownText(), "115 Ran Grain Ammo");
    EXPECT_EQ(w.name->shownCaret(), 7u) << "the caret after the composed text";
    EXPECT_GT(w.name->localToGlobal({w.name->caretRect().x, 0}).x, w.scene().caretPoint(*w.name, 3).x);
    w.scene().compose(" Range");
    // The commit takes the place of the composition and is not added to it. The caret goes to 3 +
    // 6 = 9, where the next composition begins.
    w.scene().commit(" Range");
    EXPECT_EQ(w.name->text(), "115 Range Grain Ammo");
    EXPECT_EQ(w.name->caret(), 9u);
    // A composition that the dialog's save finds still open is not lost.
    w.scene().compose(" Day");
    EXPECT_EQ(w.savedName(), "115 Range Day Grain Ammo");
}

TEST(SaveDialogName, ALongNameScrollsByWholeLinesAndTheFieldMovesUp) {
    NameWorld w;
    w.tapOn(*w.name);
    w.scene().key(pv::KeyCode::End);
    w.scene().commit(" for the Saturday range day with the club, the long bench and the steel plates");
    w.advance(100);
    // The name must need more lines than the raised field's two, or there would be nothing to
    // scroll.
    ASSERT_GE(w.name->numLines(), 3);
    // Further lines do not raise the field beyond the two-line position; from there on the text
    // scrolls inside it.
    EXPECT_EQ(w.name->y(), saveFavorite::twoLinesY);
    EXPECT_GT(w.name->scrollY(), 0) << "scrolled past the first lines";
    const pv::Rect caret = w.name->caretRect();
    EXPECT_GE(caret.y, 0);
    // The small allowance is for rounding in the line heights.
    EXPECT_LE(caret.bottom(), w.name->boxHeight() + 0.01) << "the caret's line in view";
    // With Control, Home goes to the start of the whole name and not just of the caret's line, so
    // the scroll returns to 0.
    w.scene().key(pv::KeyCode::Home, pv::KeyMod::Control);
    EXPECT_EQ(w.name->scrollY(), 0);
    EXPECT_EQ(w.name->caretRect().y, 0);
    EXPECT_EQ(w.savedName(),
              "115 Grain Ammo for the Saturday range day with the club, the long bench and the "
              "steel plates");
}

TEST(SaveDialogName, TheCaretBlinksOnlyWhileTheNameHasTheFocus) {
    NameWorld w;
    EXPECT_FALSE(w.name->blinking());
    EXPECT_FALSE(w.backend.keyboardShown());
    w.tapOn(*w.name);
    EXPECT_TRUE(w.backend.keyboardShown()) << "the soft keyboard comes with the focus";
    EXPECT_TRUE(w.name->caretShown());
    // One blinkMs hides the caret and a second one shows it again, so a full blink takes twice
    // that time.
    w.advance(pv::TextField::blinkMs);
    EXPECT_FALSE(w.name->caretShown());
    w.advance(pv::TextField::blinkMs);
    EXPECT_TRUE(w.name->caretShown());

    // A tap beside the field takes the focus, the keyboard and the blink away.
    w.scene().tap(600, 900);
    EXPECT_EQ(w.rt().stage().focus(), nullptr);
    EXPECT_FALSE(w.backend.keyboardShown());
    EXPECT_FALSE(w.name->blinking());
    EXPECT_FALSE(w.name->caretShown());
    // The revision counts changes to what the field shows. If the blink still ran without the
    // focus, it would rise during the 5000 ms.
    const uint64_t drawn = w.name->contentRevision();
    w.advance(5000);
    EXPECT_EQ(w.name->contentRevision(), drawn) << "nothing of the field is drawn again";

    // The dialog's close (here by the back key) takes it away as well.
    w.tapOn(*w.name);
    ASSERT_TRUE(w.name->blinking());
    // The close may already have destroyed the field, so the last check accepts either a field
    // that is gone or one that no longer blinks.
    pv::Weak<pv::TextField> field(w.name);
    w.scene().key(pv::KeyCode::Back);
    EXPECT_FALSE(saveFavorite::onStage);
    EXPECT_FALSE(w.backend.keyboardShown());
    EXPECT_TRUE(!field || !field->blinking());
}

TEST(AddFavButton, ModifyAndRemoveStartHidden) {
    ResultsWorld w;
    auto control = w.rt().createAs<app::addFavBtn>("addFavBtn");
    ASSERT_TRUE(control);
    EXPECT_TRUE(control->btn->visible());
    EXPECT_FALSE(control->modifyBtn->visible());
    EXPECT_FALSE(control->removeBtn->visible());
    // After showRemove the remove button is still expected to be hidden, whereas showFilter does
    // bring up the modify button.
    control->showRemove();
    EXPECT_FALSE(control->removeBtn->visible());
    control->showFilter();
    EXPECT_TRUE(control->modifyBtn->visible());
}
