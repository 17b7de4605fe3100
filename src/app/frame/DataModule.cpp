#include "app/frame/DataModule.h"

TDataModule1* DataModule1 = nullptr;

TDataModule1::TDataModule1(const QString& fileName, const QString& databasePassword)
    : connection(fileName, databasePassword), query1(connection), query2(connection), queryBal(connection)
{
    connection.openInBackground();
}
