#pragma once
// Records a synchronisation does not bring, added through the tables so that every page of the
// pictures shows representative lines.
class CQ47Database;

// Sites, locations, users, test plans, samples, a protocol, an assay and saved filters; before
// the window opens, so the synchronisation sends them to the Unit as it would at a site.
void AddDemoRecords(CQ47Database& db);
// A second Unit, reached over Wi-Fi; after the synchronisation, which would try to reach it.
// Its record position.
int AddDemoWifiUnit(CQ47Database& db);
