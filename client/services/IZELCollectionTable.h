// What the shared state forwards to the live view's "Status" table, which implements it.
#pragma once

#include <QString>

class IZELCollectionTable
{
public:
    // Appends the camera's row when the registry holds the camera and the table has none.
    virtual void AddCamera(int cameraId) = 0;
    virtual void RemoveCamera(int cameraId) = 0;
    // Columns: 0 name, 1 acquisition rate, 2 image number, 3 bandwidth, 4 resolution,
    // 5 errors, 6 packets lost, 7 display rate.
    virtual void SetCellText(int cameraId, int column, const QString& text) = 0;

protected:
    ~IZELCollectionTable() = default;
};
