#include "app/frame/DataModule.h"

TDataModule1* DataModule1 = nullptr;

TDataModule1::TDataModule1(const QString& fileName, const QString& databasePassword)
    : connection(fileName, databasePassword), query2(connection)
{
    connection.openInBackground();
}
