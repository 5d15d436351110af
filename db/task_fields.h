#pragma once

#include <QStringList>

// The fourteen task fields in the order of the field map: the result fields
// that load a task, and the parameters of qrySaveTask that store one. They
// differ in three names (Freq/Frequency, HorizDest/HorizonDest,
// HorizOrigin/HorizonOrigin).
const QStringList& TaskFieldNames();
const QStringList& TaskParameterNames();
