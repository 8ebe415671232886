' The features as a script meets them: by name, through the registered type library and the simulated host.
Option Explicit
' The first line, by which a run tells a script that began from a script host that ended before it.
WScript.Echo "The script begins"

Sub Expect(actual, expected)
    If actual <> expected Then WScript.Echo "Wrong: " & actual & " instead of " & expected
End Sub

Dim host, root, rx, bursts, burst, types, tuning, values, selfTuning, parameters, result, sequence, settings
Set host = CreateObject("GsmSimulator.Host")
Set root = host.CreateRoot()

root.GsmRfInfo.Refresh
Expect root.GsmRfInfo.BandCount, 8

Set rx = root.GsmRfControl.CreateRxParameters()
rx.Band = 0
rx.Channel = 37
rx.MonitorChannel = rx.Channel
root.GsmRfControl.WriteRx rx
Expect root.GsmRssi.ReadRssi(1), -60.25

Set bursts = root.GsmMultiSlot.CreateMultiSlotBursts()
bursts.SetBandDefaults 1
For Each burst In bursts
    types = types & burst.BurstType
Next
Expect types, "21131111"
Expect bursts.Item(4).AgcOrPower, 20

Set sequence = root.GsmRxSequence
Set settings = sequence.CreateRxSequenceParameters(1)
Expect settings.RssiParameters.Channel3, 512
settings.SnrParameters.Level = -80.5
Set values = sequence.Tune(settings)
Expect values.Count, 44
Expect values.Item(4).Name, "SNR level. Unit of measure: [dBm]."
sequence.Write values

Set tuning = root.GsmTxPowerLevelTuning
Set values = tuning.CreateDoubleValues(0, 0, 1)
values.Add 6400, 0.5
values.Add 6401, 0.75
tuning.Write values
Expect tuning.Read(0, 0, 1).GetValue(6401), 0.25

Set selfTuning = root.GsmTxIqSelfTuning
Expect selfTuning.IsSupported, True
Set parameters = selfTuning.CreateSelfTuneParameters(0)
parameters.PowerLevel = 5
parameters.Channel = 37
Set result = selfTuning.Tune(parameters)
Expect result.AmplitudeResult.Value, 0.5
Expect result.PhaseResult.Length, 18

On Error Resume Next
root.GsmRssi.ReadRssi 3
Expect Hex(Err.Number) & " " & Err.Description, "84060600 GSM RF: The RSSI index must be between 0 and 2."
Err.Clear
host.AccessLevel = 2
root.GsmMultiSlot.SendBursts bursts
Expect Err.Number <> 0, True
On Error GoTo 0

host.AccessLevel = 3
Set host = Nothing
root.GsmMultiSlot.SendBursts bursts
WScript.Echo "Done"
