// Ids and slots, which stations and hosts are built against.
#include "support/hex.h"
#include "support/station.h"

#include <kv_gsmrf_lib.h>
#include <kv_host.h>
#include <kv_utility_lib.h>

#include <bit>

namespace {

// GCC's pointer to a virtual method holds one more than the method's offset in the table.
template <class Method>
std::size_t SlotOf(Method method)
{
    return (std::bit_cast<std::array<std::size_t, 2>>(method)[0] - 1) / sizeof(void*);
}

TEST(HostInterfaces, HaveEachMethodInItsSlot)
{
    const std::pair<std::size_t, std::size_t> slots[] = {
        {3, SlotOf(&IKvSubsystemAccess::GetService)},
        {3, SlotOf(&ISetSubsystemAccess::SetSubsystemAccess)},
        {8, SlotOf(&IKvDiagnosticLogService::GetLogObject)},
        {3, SlotOf(&IKvDiagnosticLogWrite::WriteRecord)},
        {4, SlotOf(&IKvDiagnosticLogWrite::GetTraceSettings)},
        {7, SlotOf(&IKvConnectionService::GetHostConnection)},
        {7, SlotOf(&IKvCommunication::GetCommunicationConnection)},
        {8, SlotOf(&IKvProductInformation::GetProduct)},
        {12, SlotOf(&IKvProductInformation::GetProductDetection)},
        {3, SlotOf(&IKvProductDetectionSource::Subscribe)},
        {4, SlotOf(&IKvProductDetectionSource::Unsubscribe)},
        {3, SlotOf(&IProductDetectionEvents2::OnProductEvent)},
        {4, SlotOf(&IProductDetectionEvents2::OnProductChanged)},
        {8, SlotOf(&IKvProduct::GetProperty)},
        {10, SlotOf(&IKvProduct::IsIdentified)},
        {19, SlotOf(&IKvProduct::GetProductCode)},
        {22, SlotOf(&IKvProductBands::GetSystems)},
        {7, SlotOf(&IKvRadioSystems::GetSystemCount)},
        {8, SlotOf(&IKvRadioSystems::GetSystem)},
        {7, SlotOf(&IKvRadioSystem::GetBandCount)},
        {8, SlotOf(&IKvRadioSystem::GetBand)},
        {12, SlotOf(&IKvRadioSystem::GetKind)},
        {10, SlotOf(&IKvSecurityCheckService::GetSecurityObject)},
        {7, SlotOf(&IKvSecurityCheck::DemandAccess)},
    };
    for (const auto& row : slots)
        EXPECT_EQ(row.second, row.first) << "row " << &row - slots;
}

TEST(HostInterfaces, HaveTheirIdsAndConstants)
{
    const std::pair<IID, const wchar_t*> ids[] = {
        {IID_ISetSubsystemAccess, L"{6d2bf3d8-69fe-4964-a72f-00d4a40443e8}"},
        {IID_IKvDiagnosticLogService, L"{ad29f186-89af-4dde-ab6e-9d89f9bd956f}"},
        {IID_IKvDiagnosticLogWrite, L"{532a2fc5-e225-489f-97b3-74849e15733b}"},
        {IID_IKvConnectionService, L"{431d05c1-3da3-4252-adc4-2f1a3345ad62}"},
        {IID_IKvCommunication, L"{db28f506-36db-4998-9cb8-06e7c45cba44}"},
        {DIID__IConnectionEvents, L"{5cc7c922-f7e0-4744-894b-b08f702df827}"},
        {IID_IKvProductInformation, L"{903d478b-71e6-4474-97af-bba1b751f0d8}"},
        {IID_IKvProductDetectionSource, L"{1c86c35d-35ba-428b-81f6-5f9f949f6566}"},
        {IID_IProductDetectionEvents2, L"{19aea2a5-d09f-4391-8305-aa4e3ff91fcb}"},
        {IID_IKvProductBands, L"{fc1a7f94-b74b-407e-a7b8-f4d499709dbc}"},
        {IID_IKvSecurityCheckService, L"{4f6d28aa-628a-4f1b-8b91-9ddbf03ea4c7}"},
    };
    for (const auto& [id, text] : ids)
        EXPECT_TRUE(id == Guid(text)) << text;
    EXPECT_EQ(KV_PROPERTY_RF_CHIP, 32);
    EXPECT_EQ(KV_SYSTEM_GSM, 1);
}

// The members from slot 7 on, as the registered type library has them: "Name" for a method or a getter, "Name=" for
// a setter.
std::string Members(REFGUID libraryId, const wchar_t* id)
{
    ComPtr<ITypeLib> library;
    ComPtr<ITypeInfo> info;
    if (FAILED(LoadRegTypeLib(libraryId, 1, 0, LOCALE_NEUTRAL, library.GetAddressOf())) ||
        FAILED(library->GetTypeInfoOfGuid(Guid(id), info.GetAddressOf())))
        return "{not registered}";

    std::string members;
    FUNCDESC* function = nullptr;
    for (UINT slot = 7; SUCCEEDED(info->GetFuncDesc(slot, &function)); ++slot) {
        BSTR name = nullptr;
        info->GetDocumentation(function->memid, &name, nullptr, nullptr, nullptr);
        EXPECT_EQ(function->oVft / sizeof(void*), slot);
        members += (slot == 7 ? "" : " ") + TakeText(name) + (function->invkind == INVOKE_PROPERTYPUT ? "=" : "");
        info->ReleaseFuncDesc(function);
    }
    return members;
}

TEST(OwnInterfaces, HaveTheirMembersInOrder)
{
    EXPECT_EQ(Members(LIBID_KvUtilityLib, L"{ee8cd794-d637-46a8-a34a-e23bc301f297}"), "Identifier Name Value");
    EXPECT_EQ(Members(LIBID_KvUtilityLib, L"{700ed401-c976-4a69-9a78-b61d5cf2bd12}"),
              "Count Item _NewEnum Add GetValue Modify Remove Clear");

    const std::string root =
        "GsmRfControl GsmRxSequence GsmTxPowerLevelTuning GsmTxIqSelfTuning GsmMultiSlot GsmRssi GsmRfInfo";
    const std::string parameters = "Band Band= Channel Channel= Afc Afc= OperationMode OperationMode= ";
    const std::string info = "BandCount GetBand EdgeSupported Refresh IsEdgeBand";
    const std::string txPower = "Start Send SendCoefficients Write Stop CreateTxSequence CreateDoubleValues";
    const std::pair<const wchar_t*, std::string> interfaces[] = {
        {L"{797bae8b-4a86-4548-9c4f-1ee7accbca94}", root},
        {L"{c0aa6118-c312-41c8-a41b-06a8b46ca749}", root + " GsmTxIqTuning"},
        {L"{328ffc95-1364-4b0f-8ea6-f7f4693c2da5}", root + " GsmTxIqTuning"},
        {L"{cacbd827-87fc-4394-aa23-80f4366884f3}", "GsmDxrTxTuning"},
        {L"{75e38ee7-c49a-434a-9fcb-0d8764a8b250}", "CreateRxParameters WriteRx CreateTxParameters WriteTx SetRfOff"},
        {L"{0d8ed083-de1c-4ec8-a1ad-de33263cbadb}", parameters + "Agc Agc= MonitorChannel MonitorChannel="},
        {L"{50c7e771-2773-479d-b512-666c42d0237f}",
         parameters + "PowerLevel PowerLevel= Edge Edge= PaMode PaMode= DataType DataType="},
        {L"{dbf7726e-72df-404b-a444-d55735e9c9a9}", "ReadRssi"},
        {L"{22567064-43f9-487d-9ea9-351a9520bf11}", info},
        {L"{36bf5313-3006-4dd7-b0b5-80a0d253b795}", info + " DspVersion"},
        {L"{f8fa6dae-73a5-44d8-9487-591a50021a07}", "Reserved1 SendBursts CreateMultiSlotBursts Stop"},
        {L"{788c00d7-781e-4670-8587-494909d61797}",
         "Count Item _NewEnum Band Band= RxChannel RxChannel= TxChannel TxChannel= MonitorChannel MonitorChannel= "
         "AfcDac AfcDac= TxControlDataType TxControlDataType= TxTimingAdvance TxTimingAdvance= "
         "AddBurst ClearBursts SetBandDefaults"},
        {L"{cd6fb3d4-1a8f-4d18-9fef-7317e82ce96f}", "BurstType AgcOrPower"},
        // The Rx tuning sequences: a setter comes before its getter.
        {L"{18733cca-67f1-4b2a-8f51-464b97896f4d}",
         "EnableTuning DisableTuning Timeout= Timeout RxParameters SnrParameters RssiParameters BandFilterParameters "
         "RxCalibrationParameters"},
        {L"{02e0a186-2459-424a-802c-ed386c05ea95}",
         "Channel= Channel Level= Level AgcSelection= AgcSelection AgcSelectionValue= AgcSelectionValue Accuracy= "
         "Accuracy Timeout= Timeout"},
        {L"{177757fe-7c91-49d1-8c68-cabd66f45d5c}",
         "Channel= Channel Channel2= Channel2 Channel3= Channel3 Level= Level AgcSelection= AgcSelection "
         "AgcSelectionValue= AgcSelectionValue Accuracy= Accuracy Timeout= Timeout"},
        {L"{1c538676-64c9-4d58-a47e-df0b4309c6c0}",
         "Level= Level Timeout= Timeout Channel= Channel Accuracy= Accuracy"},
        {L"{26f2b516-4431-4e79-92a5-d83c662af74f}",
         "Channel= Channel Level= Level AgcSelection= AgcSelection AgcSelectionValue= AgcSelectionValue Timeout= "
         "Timeout DoAfc= DoAfc Accuracy= Accuracy"},
        {L"{fae7e186-f223-4946-a688-ea75498a78a0}",
         "Reserved1 Reserved2 CreateRxSequenceParameters GetChannelFrequencies Tune Write"},
        {L"{c0080669-cc58-49d8-8a21-be2fbe982185}",
         "Reserved1 Reserved2 CreateRxSequenceParameters GetChannelFrequencies Tune Write WaitForTuningResults "
         "StartTune"},
        {L"{e2dfc3c6-ed0a-4c11-aacb-41f5cdcfff17}",
         "Reserved1 Reserved2 CreateRxSequenceParameters GetChannelFrequencies Tune Write WaitForTuningResults "
         "StartTune WriteSigned CreateTuningValues"},
        {L"{8f855c73-9ce8-44ae-a131-6151d27d5d66}", "ChannelNumber LevelData TxPowerClass PaMode"},
        {L"{7895de54-38c2-4054-b01e-6724b174f979}",
         "Count Item _NewEnum Band Band= Edge Edge= Selection Selection= BaseLevel BaseLevel= RepeatCount RepeatCount= "
         "OnCount OnCount= OffTime OffTime= Add Clear"},
        {L"{9185824d-db8a-495f-9b63-806c60fe9dca}", txPower},
        {L"{d5256132-65ec-4ca4-8ddd-3e7f018729fa}", txPower + " Read"},
        {L"{2d71cd8c-c710-496f-8fc4-1e70d9ba8fb0}", txPower + " Read IsFeatureSupported SendCoefficients2"},
        {L"{4039e0fd-31a2-4779-b37e-4aac392c8e74}",
         "AmplitudeDiff AmplitudeDiff= PhaseDiff PhaseDiff= DcOffsetI DcOffsetI= DcOffsetQ DcOffsetQ="},
        {L"{859e97ce-191c-45e0-888f-ad9cba533c21}",
         "CreateModulatorParams ReadModulatorParams WriteModulatorParams StartTuning StopTuning"},
        {L"{ec0df3e6-cbdf-4e48-be74-f0a601c42423}", "Reserved1 CreateSelfTuneParameters Tune Reserved2 IsSupported"},
        {L"{f85aa80f-91e8-4f43-ac7d-2a73850a32f7}",
         "Reserved1 Read CreateSelfTuneParameters Tune Reserved2 IsSupported"},
        {L"{39260b5b-41aa-410f-871a-0bde1ff3997d}",
         "AddTunings RemoveTunings Band Edge Edge= PaMode PaMode= PowerLevel PowerLevel= Channel Channel= "
         "DcIOffset DcIOffset= DcQOffset DcQOffset= AmplitudeOffset AmplitudeOffset="},
        {L"{c40e1a87-281e-4949-9bc3-7d3611292435}", "DcResult AmplitudeResult PhaseResult"},
        {L"{068b3b09-766c-4123-ba30-468e4d681125}", "Value Result Length"},
        {L"{bb952fe5-597f-4bd3-ba87-9bcfabf604fe}", "IValue IResult QValue QResult"},
    };
    for (const auto& [id, members] : interfaces)
        EXPECT_EQ(Members(LIBID_KvGsmRfLib, id), members);
}

// The order of getter and setter changes from one property to the next, as stations have it.
TEST(DxrInterfaces, HaveTheirMembersInOrder)
{
    const std::string settings = "Setting4 Setting4= Setting5 Setting5= Setting6 Setting6= Setting7 Setting7= "
                                 "Setting8 Setting8= Setting9 Setting9=";
    const std::pair<const wchar_t*, std::string> interfaces[] = {
        {L"{f63c0615-a897-4e8d-80ea-0beabf832947}", "Amplitude= Amplitude Phase= Phase ControlVoltage= ControlVoltage"},
        {L"{c2850269-d820-4e73-a658-bf5a2695d6dc}", "Count Item Add _NewEnum"},
        {L"{60405c28-543d-48fb-8095-e5e64e135c11}",
         "TargetPowerLevels= TargetPowerLevels PaMode= PaMode PaModeSwitchLevel= PaModeSwitchLevel "
         "FeedbackScale= FeedbackScale"},
        {L"{572be7e2-f923-44d1-bbb7-52acc090d421}", "ISamples= ISamples QSamples= QSamples"},
        {L"{3f8718cd-0ad3-4e89-8765-400cbfc31ead}", "Values"},
        {L"{9b30a301-0e8f-4daa-ae39-266c482e9f3e}",
         "Band Band= Channel= Channel Setting1= Setting1 Setting2= Setting2 Setting3= Setting3 Entry= Entry " +
             settings},
        {L"{79a36f0a-82cf-437a-b953-0275d01bc693}",
         "Ramp Ramp= AmOffset AmOffset= PaMode PaMode= Flag Flag= Pscale Pscale="},
        {L"{5d08d1e0-0f77-4491-817c-a476d99b00d5}", "Count Item _NewEnum Add"},
        {L"{3c3e676e-3e50-42b2-acf8-d6069e96b195}",
         "Band Band= GetAmAmTable SetAmAmTable GetAmPmTable SetAmPmTable GetPowerLevels SetPowerLevels "
         "SetPaModeSwitchLevel GetPaModeSwitchLevel"},
        {L"{65db0c28-0bcf-4c7a-9495-6bff5680bebe}", "GetWord SetWord Byte1 Byte1= Byte2 Byte2= Byte3 Byte3="},
        {L"{b2139f01-3fad-4372-8612-cb30f134332c}",
         "Band= CreateTxTuningParameters CreateCalculationParameters CreateIqSamples MeasureTxAdcValues "
         "CreateAmplPhaseData Reserved CreateTxTuningResults Calculate WriteTuningTables CreateCommonTxData "
         "WriteCommonTxData ReloadTuningValues"},
    };
    for (const auto& [id, members] : interfaces)
        EXPECT_EQ(Members(LIBID_KvGsmRfLib, id), members);
}

} // namespace
