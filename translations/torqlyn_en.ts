<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
<context>
    <name>Dialogs</name>
    <message>
        <source>Warnung</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Fehler</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Bestätigung</source>
        <translation>Confirmation</translation>
    </message>
    <message>
        <source>&amp;Ja</source>
        <translation>&amp;Yes</translation>
    </message>
    <message>
        <source>&amp;Nein</source>
        <translation>&amp;No</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>Errors</name>
    <message>
        <source>&apos;%1&apos; ist kein gültiger Integerwert</source>
        <translation>&apos;%1&apos; is not a valid integer value</translation>
    </message>
    <message>
        <source>Datei &quot;%1&quot; kann nicht geöffnet werden: %2</source>
        <translation>The file &quot;%1&quot; cannot be opened: %2</translation>
    </message>
    <message>
        <source>Datei &quot;%1&quot; kann nicht gelesen werden: %2</source>
        <translation>The file &quot;%1&quot; cannot be read: %2</translation>
    </message>
    <message>
        <source>&apos;%1&apos; ist kein gültiger Gleitkommawert</source>
        <translation>&apos;%1&apos; is not a valid floating-point value</translation>
    </message>
    <message>
        <source>Das Feld &quot;Name&quot; darf nicht leer sein.</source>
        <translation>The field &quot;Name&quot; must not be empty.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; ist kein gültiges Datum</source>
        <translation>&apos;%1&apos; is not a valid date</translation>
    </message>
    <message>
        <source>Datei %1 kann nicht erstellt werden</source>
        <translation>The file %1 cannot be created</translation>
    </message>
</context>
<context>
    <name>Messages</name>
    <message>
        <source>You are sure?</source>
        <translation>Are you sure?</translation>
    </message>
    <message>
        <source>Kommunikation mit dem Fahrzeug ist nicht möglich.<byte value="xd"/>
Initialisieren Sie das Interface neu.</source>
        <translation>Communication with the vehicle is not possible.<byte value="xd"/>
Initialise the interface again.</translation>
    </message>
    <message>
        <source>In this version not possibly.</source>
        <translation>Not possible in this version.</translation>
    </message>
    <message>
        <source>Wollen Sie wirklich diesen Datensatz löschen?</source>
        <translation>Do you really want to delete this record?</translation>
    </message>
    <message>
        <source>Datensatz löschen?</source>
        <translation>Delete record?</translation>
    </message>
</context>
<context>
    <name>ReportData</name>
    <message>
        <source>Customer-Nr.: </source>
        <translation>Customer No.: </translation>
    </message>
</context>
<context>
    <name>ReportSheet</name>
    <message>
        <source>Stored DTC&apos;s</source>
        <translation>Stored DTCs</translation>
    </message>
    <message>
        <source>Pending DTC&apos;s</source>
        <translation>Pending DTCs</translation>
    </message>
    <message>
        <source>Tasts Supported - Readiness Status</source>
        <translation>Tests Supported - Readiness Status</translation>
    </message>
    <message>
        <source>Results of On-board Oxygen Sensor Monitorin Tests</source>
        <translation>Results of On-board Oxygen Sensor Monitoring Tests</translation>
    </message>
</context>
<context>
    <name>TCustomerPage</name>
    <message>
        <source>Customer-Nr.</source>
        <translation>Customer No.</translation>
    </message>
</context>
<context>
    <name>TDtcPage</name>
    <message>
        <source>Stored Emission-Related Diaginostic Trouble Codes (DTC)</source>
        <translation>Stored Emission-Related Diagnostic Trouble Codes (DTC)</translation>
    </message>
    <message>
        <source>Pending Emission-Related Diaginostic Trouble Codes (DTC)</source>
        <translation>Pending Emission-Related Diagnostic Trouble Codes (DTC)</translation>
    </message>
</context>
<context>
    <name>TfMain</name>
    <message>
        <source>DTC&apos;s</source>
        <translation>DTCs</translation>
    </message>
</context>
<context>
    <name>Units</name>
    <message>
        <source>U/min</source>
        <translation>rpm</translation>
    </message>
</context>
</TS>
