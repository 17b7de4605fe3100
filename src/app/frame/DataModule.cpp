#include "app/frame/DataModule.h"

TDataModule1* DataModule1 = nullptr;

TDataModule1::TDataModule1(const QString& fileName, const std::optional<QString>& databasePassword)
    : connection(fileName, databasePassword ? AnyFormOf(*databasePassword, KeySource::DatabasePassword)
                                            : QList<Keying>{})
{
    // A key known before the login is derived while the login window is up; a key typed at the login is
    // derived there.
    connection.openInBackground();
}
