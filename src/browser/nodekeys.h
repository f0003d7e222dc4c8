#pragma once

#include "browserstate.h"
#include "datastore/messageservice.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace larkspan::browser {

// Contents-tree node keys: "a" + appID, then "f" + classID, then "c" +
// codeID (a7, a7f31, a7f31c5). A branch that is not loaded yet has one
// placeholder child keyed by its parent's key + "k".

QString appNodeKey(int appID);
QString classNodeKey(int appID, int classID);
QString codeNodeKey(int appID, int classID, int codeID);
QString placeholderKey(const QString &parentKey);
inline const QString PlaceholderText = QStringLiteral("Loading...");
// A node is still unloaded exactly when its first child's key holds a "k".
bool isPlaceholderKey(QStringView key);

// One part of a key: absent, or present with its number, or present with
// text that is no number (a placeholder's "7k", an empty part).
struct KeyPart
{
    bool present = false;
    std::optional<int> number;
};

enum class KeyLetter { App, Class, Code };

// The letter is found without regard to case; its number runs to the next
// part's letter ("a" up to "f", "f" up to "c") or to the end. The parts are
// read independently, so a12 is application 12, never application 1.
KeyPart keyPart(QStringView key, KeyLetter letter);

// Each sets what it reads; a part whose number is bad is reported with the
// routine's code and ends the routine, leaving what was already set.
void parseNodeKey(BrowserState &state, const QString &key, datastore::MessageService &messages);
void splitNodeKey(const QString &key, int &appID, int &classID, int &codeID, datastore::MessageService &messages);
int getAppIDFromKey(const QString &key, datastore::MessageService &messages);
int getClassIDFromKey(const QString &key, datastore::MessageService &messages);
int getCodeIDFromKey(const QString &key, datastore::MessageService &messages);

// 0 none, 1 application, 2 class, 3 procedure, tested from the top down.
int getSelectionLevel(const BrowserState &state);

} // namespace larkspan::browser
