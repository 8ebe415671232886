' Tunes the receiver of a simulated phone late-bound, as a station's script would, and prints what it measured.
' On a station, the host hands over the root object; here the simulated host makes one that has its access.
Option Explicit

Const GSM900 = 0
Dim host, root, sequence, settings, values, value

Set host = CreateObject("GsmSimulator.Host")
Set root = host.CreateRoot()
Set sequence = root.GsmRxSequence

Set settings = sequence.CreateRxSequenceParameters(GSM900)
Set values = sequence.Tune(settings)
WScript.Echo "Rx tuning on GSM900: " & values.Count & " values"
For Each value In values
    WScript.Echo "  " & value.Identifier & vbTab & value.Value & vbTab & value.Name
Next
sequence.Write values
WScript.Echo "Stored in the phone's permanent memory."

' A failure raises the error, with the description that the DLL set.
On Error Resume Next
root.GsmRssi.ReadRssi 3
WScript.Echo "Reading RSSI 3 fails: " & Hex(Err.Number) & " " & Err.Description
On Error GoTo 0
