#pragma once
// Passwords of the station (database server user, X2 account). They never go
// into the settings file: the desktop keychain keeps them where one answers;
// otherwise a file only the user may read, <config>/Dralvine/VortakFree.secrets.

#include <QString>

#include <optional>

class SecretStore {
public:
    // useKeychain false keeps every secret in the file (tests, and hosts
    // without a desktop session).
    SecretStore(const QString &configFolder, bool useKeychain);

    std::optional<QString> Read(const QString &name) const;
    // False when neither the keychain nor the file took the value.
    bool Write(const QString &name, const QString &value);

    QString FilePath() const { return filePath_; }

private:
    std::optional<QString> ReadFile(const QString &name) const;
    bool WriteFile(const QString &name, const QString &value);

    QString filePath_;
    bool useKeychain_;
};
