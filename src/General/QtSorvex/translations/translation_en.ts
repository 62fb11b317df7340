<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<!-- English texts of the translation keys; every context falls back to this one. -->
<context>
    <name>Sorvex</name>
    <message>
        <source>$&gt;900 kBaud for web site recommended$</source>
        <translation>&gt;900 kBaud recommended for the web site</translation>
    </message>
    <message>
        <source>$AbortingSearch$</source>
        <translation>Aborting search...</translation>
    </message>
    <message>
        <source>$Accept$</source>
        <translation>Accept</translation>
    </message>
    <message>
        <source>$allCalibrated$</source>
        <translation>Fully calibrated</translation>
    </message>
    <message>
        <source>$Apply$</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>$atOnce$</source>
        <translation>At once</translation>
    </message>
    <message>
        <source>$BaudRate$</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>$Baudrate$</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>$BaudRateFailed$</source>
        <translation>The baud rate could not be changed.</translation>
    </message>
    <message>
        <source>$Byte Size$</source>
        <translation>Byte size</translation>
    </message>
    <message>
        <source>$CalibState$</source>
        <translation>Calibration state</translation>
    </message>
    <message>
        <source>$CalibStateError$</source>
        <translation>Please check the calibration state of the sensor.</translation>
    </message>
    <message>
        <source>$Card Instance$</source>
        <translation>Card instance</translation>
    </message>
    <message>
        <source>$ChangeIp$</source>
        <translation>Change the IP configuration of the sensor</translation>
    </message>
    <message>
        <source>$ChangeIPconfiguration$</source>
        <translation>Change IP configuration</translation>
    </message>
    <message>
        <source>$ChangeSerial$</source>
        <translation>Change the serial configuration of the sensor</translation>
    </message>
    <message>
        <source>$ChangeSerialConfig$</source>
        <translation>Change serial configuration</translation>
    </message>
    <message>
        <source>$Channel Number$</source>
        <translation>Channel number</translation>
    </message>
    <message>
        <source>$chinese$</source>
        <translation>Chinese</translation>
    </message>
    <message>
        <source>$Clear all$</source>
        <translation>Clear all</translation>
    </message>
    <message>
        <source>$Close$</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>$close$</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>$CloseTunnel$</source>
        <translation>Close web interface</translation>
    </message>
    <message>
        <source>$Color$</source>
        <translation>Color</translation>
    </message>
    <message>
        <source>$ColorDisplay$</source>
        <translation>Color Display</translation>
    </message>
    <message>
        <source>$comma$</source>
        <translation>Comma</translation>
    </message>
    <message>
        <source>$ComPort$</source>
        <translation>COM port</translation>
    </message>
    <message>
        <source>$ConfigureSensorIP$</source>
        <translation>Configure IP</translation>
    </message>
    <message>
        <source>$ConfigureSerial$</source>
        <translation>Configure serial</translation>
    </message>
    <message>
        <source>$Continuous$</source>
        <translation>Continuous</translation>
    </message>
    <message>
        <source>$ControllerInformation$</source>
        <translation>Controller information</translation>
    </message>
    <message>
        <source>$ControllerName$</source>
        <translation>Controller name</translation>
    </message>
    <message>
        <source>$Copy$</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>$CopyClipboard$</source>
        <translation>Copy to clipboard</translation>
    </message>
    <message>
        <source>$Count$</source>
        <translation>Count</translation>
    </message>
    <message>
        <source>$CsvLoadControl$</source>
        <translation>Replay</translation>
    </message>
    <message>
        <source>$CSVOutput$</source>
        <translation>CSV Output</translation>
    </message>
    <message>
        <source>$currentCalibState$</source>
        <translation>Current calibration state</translation>
    </message>
    <message>
        <source>$CurrentSensorConfiguration$</source>
        <translation>Current sensor configuration</translation>
    </message>
    <message>
        <source>$CurrentVal$</source>
        <translation>Current value</translation>
    </message>
    <message>
        <source>$Currentvalue$</source>
        <translation>Current value</translation>
    </message>
    <message>
        <source>$Cut$</source>
        <translation>Cut</translation>
    </message>
    <message>
        <source>$DataAcquisition$</source>
        <translation>Data Acquisition</translation>
    </message>
    <message>
        <source>$Device Instance$</source>
        <translation>Device instance</translation>
    </message>
    <message>
        <source>$DiagnosticInformation$</source>
        <translation>Diagnostic information</translation>
    </message>
    <message>
        <source>$DisableActiveVideos$</source>
        <translation>Video signals are still transmitted.&lt;br&gt;Switch them off before disconnecting?</translation>
    </message>
    <message>
        <source>$Disabled$</source>
        <translation>Disabled</translation>
    </message>
    <message>
        <source>$Disconnect$</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <source>$Dynamic$</source>
        <translation>Dynamic</translation>
    </message>
    <message>
        <source>$EnableLogging$</source>
        <translation>Enable logging</translation>
    </message>
    <message>
        <source>$english$</source>
        <translation>English</translation>
    </message>
    <message>
        <source>$ErrorConvert$</source>
        <translation>The value could not be converted.</translation>
    </message>
    <message>
        <source>$ExportFailed$</source>
        <translation>Exporting the settings failed.</translation>
    </message>
    <message>
        <source>$ExportingSettings$</source>
        <translation>Exporting settings...</translation>
    </message>
    <message>
        <source>$ExportSettings$</source>
        <translation>Export settings</translation>
    </message>
    <message>
        <source>$ExportSuccess$</source>
        <translation>Settings exported successfully.</translation>
    </message>
    <message>
        <source>$FactoryReset$</source>
        <translation>Factory reset</translation>
    </message>
    <message>
        <source>$FailedReadParams$</source>
        <translation>Reading the parameters failed.</translation>
    </message>
    <message>
        <source>$fast$</source>
        <translation>Fast</translation>
    </message>
    <message>
        <source>$FftAxisHertz$</source>
        <translation>Frequency (Hz)</translation>
    </message>
    <message>
        <source>$FftAxisMagnitude$</source>
        <translation>Magnitude</translation>
    </message>
    <message>
        <source>$fileNotFound$</source>
        <translation>File not found</translation>
    </message>
    <message>
        <source>$Format$</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>$FrequencyAnalysis$</source>
        <translation>Frequency Analysis</translation>
    </message>
    <message>
        <source>$fullscreen$</source>
        <translation>Full screen</translation>
    </message>
    <message>
        <source>$Gateway$</source>
        <translation>Gateway</translation>
    </message>
    <message>
        <source>$General$</source>
        <translation>General</translation>
    </message>
    <message>
        <source>$german$</source>
        <translation>German</translation>
    </message>
    <message>
        <source>$Host Name$</source>
        <translation>Host name</translation>
    </message>
    <message>
        <source>$HostConfiguration$</source>
        <translation>Host configuration</translation>
    </message>
    <message>
        <source>$ImportSettings$</source>
        <translation>Import settings</translation>
    </message>
    <message>
        <source>$ImportSuccess$</source>
        <translation>Settings imported successfully.</translation>
    </message>
    <message>
        <source>$ImportNoSettings$</source>
        <translation>The file holds no settings for this sensor: nothing was imported.</translation>
    </message>
    <message>
        <source>$incompatible$</source>
        <translation>Incompatible</translation>
    </message>
    <message>
        <source>$Info$</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>$Interface$</source>
        <translation>Interface</translation>
    </message>
    <message>
        <source>$InterfaceChanged$</source>
        <translation>The interface parameters have changed.</translation>
    </message>
    <message>
        <source>$IP Address$</source>
        <translation>IP address</translation>
    </message>
    <message>
        <source>$IPAddress$</source>
        <translation>IP address</translation>
    </message>
    <message>
        <source>$IPType$</source>
        <translation>IP type</translation>
    </message>
    <message>
        <source>$japanese$</source>
        <translation>Japanese</translation>
    </message>
    <message>
        <source>$JumptoHead$</source>
        <translation>Jump to the newest values</translation>
    </message>
    <message>
        <source>$korean$</source>
        <translation>Korean</translation>
    </message>
    <message>
        <source>$load$</source>
        <translation>Load</translation>
    </message>
    <message>
        <source>$load1$</source>
        <translation>Loading.</translation>
    </message>
    <message>
        <source>$load2$</source>
        <translation>Loading..</translation>
    </message>
    <message>
        <source>$load3$</source>
        <translation>Loading...</translation>
    </message>
    <message>
        <source>$LoadFromFile$</source>
        <translation>Load from file</translation>
    </message>
    <message>
        <source>$LoadFromFileNames$</source>
        <translation>Files</translation>
    </message>
    <message>
        <source>$MAC Address$</source>
        <translation>MAC address</translation>
    </message>
    <message>
        <source>$MACAddress$</source>
        <translation>MAC address</translation>
    </message>
    <message>
        <source>$MarkMaximas$</source>
        <translation>Mark maxima</translation>
    </message>
    <message>
        <source>$Master$</source>
        <translation>Master</translation>
    </message>
    <message>
        <source>$Mastering$</source>
        <translation>Mastering</translation>
    </message>
    <message>
        <source>$MasterNow$</source>
        <translation>Master now</translation>
    </message>
    <message>
        <source>$Max$</source>
        <translation>Max</translation>
    </message>
    <message>
        <source>$Max-Frequency (Hz)$</source>
        <translation>Freq. of max. amplitude (Hz)</translation>
    </message>
    <message>
        <source>$MaximaCount$</source>
        <translation>Number of maxima</translation>
    </message>
    <message>
        <source>$Measurement$</source>
        <translation>Measurement</translation>
    </message>
    <message>
        <source>$Message$</source>
        <translation>Message</translation>
    </message>
    <message>
        <source>$Min$</source>
        <translation>Min</translation>
    </message>
    <message>
        <source>$Min-Frequency (Hz)$</source>
        <translation>Freq. of min. amplitude (Hz)</translation>
    </message>
    <message>
        <source>$MinimumDistance$</source>
        <translation>Minimum distance (Hz)</translation>
    </message>
    <message>
        <source>$Name$</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>$Network Adapter$</source>
        <translation>Network adapter</translation>
    </message>
    <message>
        <source>$NetworkAdapter$</source>
        <translation>Network adapter</translation>
    </message>
    <message>
        <source>$NewSensorConfiguration$</source>
        <translation>New sensor configuration</translation>
    </message>
    <message>
        <source>$NewSerialConfig$</source>
        <translation>New serial configuration</translation>
    </message>
    <message>
        <source>$NewValue$</source>
        <translation>New value</translation>
    </message>
    <message>
        <source>$No$</source>
        <translation>No</translation>
    </message>
    <message>
        <source>$NoData$</source>
        <translation>No data</translation>
    </message>
    <message>
        <source>$NoDescription$</source>
        <translation>The sensor has no configuration description.</translation>
    </message>
    <message>
        <source>$NoInfo$</source>
        <translation>No information</translation>
    </message>
    <message>
        <source>$NoMeasMode$</source>
        <translation>No measuring mode</translation>
    </message>
    <message>
        <source>$noOperationSensorConnected$</source>
        <translation>No operational sensor connected</translation>
    </message>
    <message>
        <source>$normal$</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>$NoSensorConnected$</source>
        <translation>No sensor connected</translation>
    </message>
    <message>
        <source>$One-shot (sample-based)$</source>
        <translation>One-shot (sample-based)</translation>
    </message>
    <message>
        <source>$One-shot (time-based)$</source>
        <translation>One-shot (time-based)</translation>
    </message>
    <message>
        <source>$open$</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>$OpenDirectory$</source>
        <translation>Open directory</translation>
    </message>
    <message>
        <source>$OpenExplorer$</source>
        <translation>Open folder</translation>
    </message>
    <message>
        <source>$OpenWebPage$</source>
        <translation>Open web interface</translation>
    </message>
    <message>
        <source>$OpenWebpage$</source>
        <translation>Opens the web interface of the sensor</translation>
    </message>
    <message>
        <source>$OverwriteZero$</source>
        <translation>Overwrite 0 Hz with</translation>
    </message>
    <message>
        <source>$Parity$</source>
        <translation>Parity</translation>
    </message>
    <message>
        <source>$pathToFile$</source>
        <translation>Path to the file</translation>
    </message>
    <message>
        <source>$Peak-to-peak$</source>
        <translation>Peak-to-peak</translation>
    </message>
    <message>
        <source>$Peak-to-peak (|Hz|)$</source>
        <translation>Peak-to-peak (|Hz|)</translation>
    </message>
    <message>
        <source>$playSpeed$</source>
        <translation>Replay speed</translation>
    </message>
    <message>
        <source>$point$</source>
        <translation>Point</translation>
    </message>
    <message>
        <source>$PortNumber$</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>$Precision$</source>
        <translation>Precision</translation>
    </message>
    <message>
        <source>$Projektion %1 %2$</source>
        <translation>Projection %1 %2</translation>
    </message>
    <message>
        <source>$ProtocolActive$</source>
        <translation>Recording</translation>
    </message>
    <message>
        <source>$ProtocolDataAcquisition$</source>
        <translation>Replay</translation>
    </message>
    <message>
        <source>$ProtocolMeasurement$</source>
        <translation>Replay</translation>
    </message>
    <message>
        <source>$QJ4618NetworkError$</source>
        <translation>The QJ4618 interface cannot be reached over the network.</translation>
    </message>
    <message>
        <source>$QuickscanRS485$</source>
        <translation>Quick scan RS485</translation>
    </message>
    <message>
        <source>$RawParameters$</source>
        <translation>Raw parameters</translation>
    </message>
    <message>
        <source>$RawParameterView$</source>
        <translation>Raw parameters</translation>
    </message>
    <message>
        <source>$ReadAllParams$</source>
        <translation>Read all parameters</translation>
    </message>
    <message>
        <source>$ReadingParams$</source>
        <translation>Reading parameters...</translation>
    </message>
    <message>
        <source>$Ready$</source>
        <translation>Ready</translation>
    </message>
    <message>
        <source>$Reset$</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>$ResetFFTScale$</source>
        <translation>Reset the spectrum's scale</translation>
    </message>
    <message>
        <source>$ResetScale$</source>
        <translation>Reset scale</translation>
    </message>
    <message>
        <source>$resetScale$</source>
        <translation>Reset scale</translation>
    </message>
    <message>
        <source>$ResetSensor$</source>
        <translation>Reset the sensor to its factory settings?</translation>
    </message>
    <message>
        <source>$Sample-based$</source>
        <translation>Sample-based</translation>
    </message>
    <message>
        <source>$Samples$</source>
        <translation>Samples</translation>
    </message>
    <message>
        <source>$Searching$</source>
        <translation>Searching...</translation>
    </message>
    <message>
        <source>$SearchResults$</source>
        <translation>Search Results</translation>
    </message>
    <message>
        <source>$SearchSerialInterfaces$</source>
        <translation>Search serial interfaces</translation>
    </message>
    <message>
        <source>$Select all$</source>
        <translation>Select all</translation>
    </message>
    <message>
        <source>$SelectOfflineChannel$</source>
        <translation>Select a recording to replay</translation>
    </message>
    <message>
        <source>$semicolon$</source>
        <translation>Semicolon</translation>
    </message>
    <message>
        <source>$SensorAddress$</source>
        <translation>Sensor address</translation>
    </message>
    <message>
        <source>$SensorAddressFailed$</source>
        <translation>The sensor address could not be changed.</translation>
    </message>
    <message>
        <source>$SensorError$</source>
        <translation>The sensor reported an error.&lt;br&gt;Quit anyway?</translation>
    </message>
    <message>
        <source>$ImportCalibrationIncompatible$</source>
        <translation>The calibration file belongs to another sensor.</translation>
    </message>
    <message>
        <source>$SensorFinder$</source>
        <translation>Sensor Finder</translation>
    </message>
    <message>
        <source>$SensorGroup$</source>
        <translation>Sensor group</translation>
    </message>
    <message>
        <source>$SensorInformation$</source>
        <translation>Sensor information</translation>
    </message>
    <message>
        <source>$SensorName$</source>
        <translation>Sensor name</translation>
    </message>
    <message>
        <source>$SensorParameters$</source>
        <translation>Sensor parameters</translation>
    </message>
    <message>
        <source>$SensorType$</source>
        <translation>Sensor type</translation>
    </message>
    <message>
        <source>$Separator$</source>
        <translation>Separator</translation>
    </message>
    <message>
        <source>$Serial Number (Controller)$</source>
        <translation>Serial number (controller)</translation>
    </message>
    <message>
        <source>$Serial Number (Interface)$</source>
        <translation>Serial number (interface)</translation>
    </message>
    <message>
        <source>$SerialConfig$</source>
        <translation>Serial configuration</translation>
    </message>
    <message>
        <source>$SerialNumberController$</source>
        <translation>Serial number (controller)</translation>
    </message>
    <message>
        <source>$SerialNumberSensor$</source>
        <translation>Serial number (sensor)</translation>
    </message>
    <message>
        <source>$ShowParamNivora$</source>
        <translation>Shows all parameters the driver reports for the sensor</translation>
    </message>
    <message>
        <source>$SI-unit$</source>
        <translation>Unit</translation>
    </message>
    <message>
        <source>$SignalProcessing$</source>
        <translation>Signal Processing</translation>
    </message>
    <message>
        <source>$Skipped$</source>
        <translation>Skipped</translation>
    </message>
    <message>
        <source>$slow$</source>
        <translation>Slow</translation>
    </message>
    <message>
        <source>$Software Version$</source>
        <translation>Software version</translation>
    </message>
    <message>
        <source>$splitscreen$</source>
        <translation>Split screen</translation>
    </message>
    <message>
        <source>$startAndEndCalibrated$</source>
        <translation>Start and end of range calibrated</translation>
    </message>
    <message>
        <source>$startCalibrated$</source>
        <translation>Start of range calibrated</translation>
    </message>
    <message>
        <source>$StartDataAccquisition$</source>
        <translation>Start data acquisition</translation>
    </message>
    <message>
        <source>$Static$</source>
        <translation>Static</translation>
    </message>
    <message>
        <source>$statusScaleFactorPRK$</source>
        <translation>Scale factor active</translation>
    </message>
    <message>
        <source>$statusSync$</source>
        <translation>Synchronisation</translation>
    </message>
    <message>
        <source>$statusTrigger$</source>
        <translation>Trigger</translation>
    </message>
    <message>
        <source>$statusTriggerSync$</source>
        <translation>Trigger and synchronisation</translation>
    </message>
    <message>
        <source>$Stopbits$</source>
        <translation>Stop bits</translation>
    </message>
    <message>
        <source>$Subnet Mask$</source>
        <translation>Subnet mask</translation>
    </message>
    <message>
        <source>$SubnetMask$</source>
        <translation>Subnet mask</translation>
    </message>
    <message>
        <source>$Subsample$</source>
        <translation>Subsample</translation>
    </message>
    <message>
        <source>$SuccessBaudRate$</source>
        <translation>The baud rate was changed.</translation>
    </message>
    <message>
        <source>$SuccessClipboard$</source>
        <translation>Copied to the clipboard.</translation>
    </message>
    <message>
        <source>$SuccessReadParams$</source>
        <translation>Parameters read successfully.</translation>
    </message>
    <message>
        <source>$SuccessSensorAddress$</source>
        <translation>The sensor address was changed.</translation>
    </message>
    <message>
        <source>$SuggestNewSearch$</source>
        <translation>Search for sensors again?</translation>
    </message>
    <message>
        <source>$SyncActive$</source>
        <translation>Synchronisation is active.&lt;br&gt;Switch it off?</translation>
    </message>
    <message>
        <source>$SyncActiveSomethingWrong$</source>
        <translation>Synchronisation could not be switched off.</translation>
    </message>
    <message>
        <source>$tabulator$</source>
        <translation>Tabulator</translation>
    </message>
    <message>
        <source>$The web interface requires more than 900 kBaud for a responsive interface.$</source>
        <translation>The web interface requires more than 900 kBaud for a responsive interface.</translation>
    </message>
    <message>
        <source>$Time$</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>$Time-based$</source>
        <translation>Time-based</translation>
    </message>
    <message>
        <source>$toolTipCancelProtocol$</source>
        <translation>Cancel the recording</translation>
    </message>
    <message>
        <source>$toolTipCopyClipboard$</source>
        <translation>Copies the sensor information to the clipboard.</translation>
    </message>
    <message>
        <source>$toolTipDAQ$</source>
        <translation>Start or stop the data acquisition</translation>
    </message>
    <message>
        <source>$toolTipExplorer$</source>
        <translation>Open the recording folder</translation>
    </message>
    <message>
        <source>$toolTipFolderSelect$</source>
        <translation>Choose the recording folder</translation>
    </message>
    <message>
        <source>$toolTipFormat$</source>
        <translation>Decimal separator of the recording</translation>
    </message>
    <message>
        <source>$toolTipFullScreen$</source>
        <translation>Full screen</translation>
    </message>
    <message>
        <source>$toolTipLeaveFullScreen$</source>
        <translation>Leave full screen</translation>
    </message>
    <message>
        <source>$toolTipLoadSettings$</source>
        <translation>Loads sensor settings from a file into the sensor.</translation>
    </message>
    <message>
        <source>$toolTipMaximaCount$</source>
        <translation>How many maxima are marked</translation>
    </message>
    <message>
        <source>$toolTipMinimumDistance$</source>
        <translation>Least distance between two marked maxima</translation>
    </message>
    <message>
        <source>$toolTipResetSensor$</source>
        <translation>Resets the sensor to its factory settings.</translation>
    </message>
    <message>
        <source>$toolTipSaveSettings$</source>
        <translation>Saves the sensor settings to a file.</translation>
    </message>
    <message>
        <source>$toolTipSeparator$</source>
        <translation>Column separator of the recording</translation>
    </message>
    <message>
        <source>$toolTipStartProtocol$</source>
        <translation>Start recording</translation>
    </message>
    <message>
        <source>$toolTipStopProtocol$</source>
        <translation>Stop recording</translation>
    </message>
    <message>
        <source>$toolTipStoreProtocol$</source>
        <translation>Store the buffer as a recording</translation>
    </message>
    <message>
        <source>$toolTipWindowSize$</source>
        <translation>Number of samples per spectrum</translation>
    </message>
    <message>
        <source>$Trigger$</source>
        <translation>Trigger</translation>
    </message>
    <message>
        <source>$TriggerActive$</source>
        <translation>The trigger is active.&lt;br&gt;Switch it off?</translation>
    </message>
    <message>
        <source>$TriggerActiveSomethingWrong$</source>
        <translation>The trigger could not be switched off.</translation>
    </message>
    <message>
        <source>$TriggerSyncActive$</source>
        <translation>Trigger and synchronisation are active.&lt;br&gt;Switch both off?</translation>
    </message>
    <message>
        <source>$TriggerSyncActiveSomethingWrong$</source>
        <translation>Trigger and synchronisation could not be switched off.</translation>
    </message>
    <message>
        <source>$Type$</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>$uncalibrated$</source>
        <translation>Uncalibrated</translation>
    </message>
    <message>
        <source>$Unit$</source>
        <translation>Unit</translation>
    </message>
    <message>
        <source>$UpdateSerialConfig$</source>
        <translation>Update serial configuration</translation>
    </message>
    <message>
        <source>$UpdatingIPconfiguration$</source>
        <translation>Updating the IP configuration</translation>
    </message>
    <message>
        <source>$UUID$</source>
        <translation>UUID</translation>
    </message>
    <message>
        <source>$visible$</source>
        <translation>Visible</translation>
    </message>
    <message>
        <source>$WindowSize$</source>
        <translation>Window size</translation>
    </message>
    <message>
        <source>$Yes$</source>
        <translation>Yes</translation>
    </message>
</context>
<context>
    <name>DialogPRK442x</name>
    <message>
        <source>Settings</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>$Measurement$</source>
        <translation>Measurement</translation>
    </message>
    <message>
        <source>$MeasurementMode$</source>
        <translation>Measurement mode</translation>
    </message>
    <message>
        <source>$normalDistanceTracking$</source>
        <translation>Distance tracking</translation>
    </message>
    <message>
        <source>$shortDistanceTracking7m$</source>
        <translation>Distance tracking 7 m</translation>
    </message>
    <message>
        <source>$distanceTracking10Hz$</source>
        <translation>Distance tracking 10 Hz</translation>
    </message>
    <message>
        <source>$distanceTracking50Hz$</source>
        <translation>Distance tracking 50 Hz</translation>
    </message>
    <message>
        <source>$triggeredDistanceMeasurement$</source>
        <translation>Triggered measurement</translation>
    </message>
    <message>
        <source>$MeasureTime$</source>
        <translation>Measure time</translation>
    </message>
    <message>
        <source>$automatic$</source>
        <translation>Automatic</translation>
    </message>
    <message>
        <source>$Average$</source>
        <translation>Average</translation>
    </message>
    <message>
        <source>$Values$</source>
        <translation>values</translation>
    </message>
    <message>
        <source>$triggerDelay$</source>
        <translation>Trigger delay</translation>
    </message>
    <message>
        <source>$triggerEdge$</source>
        <translation>Trigger edge</translation>
    </message>
    <message>
        <source>$fallingEdge$</source>
        <translation>Falling edge</translation>
    </message>
    <message>
        <source>$risingEdge$</source>
        <translation>Rising edge</translation>
    </message>
    <message>
        <source>$Scaling$</source>
        <translation>Scaling</translation>
    </message>
    <message>
        <source>$ScaleFactor$</source>
        <translation>Scale factor</translation>
    </message>
    <message>
        <source>$Signalfilter$</source>
        <translation>Signal filter</translation>
    </message>
    <message>
        <source>$PrecedingValues$</source>
        <translation>Preceding values</translation>
    </message>
    <message>
        <source>$ValidRange$</source>
        <translation>Valid range</translation>
    </message>
    <message>
        <source>$InvalidValues$</source>
        <translation>Invalid values</translation>
    </message>
    <message>
        <source>$DataTransmission$</source>
        <translation>Data transmission</translation>
    </message>
    <message>
        <source>$OutputFormat$</source>
        <translation>Output format</translation>
    </message>
    <message>
        <source>$decimalDistance$</source>
        <translation>Decimal distance</translation>
    </message>
    <message>
        <source>$hexadecimalDistance$</source>
        <translation>Hexadecimal distance</translation>
    </message>
    <message>
        <source>$decimal$</source>
        <translation>Decimal</translation>
    </message>
    <message>
        <source>$rangeSwitchingConfiguration$</source>
        <translation>Analog and switching outputs</translation>
    </message>
    <message>
        <source>$RangeBegin$</source>
        <translation>Range begin (4 mA)</translation>
    </message>
    <message>
        <source>$RangeEnd$</source>
        <translation>Range end (20 mA)</translation>
    </message>
    <message>
        <source>$ErrorMode$</source>
        <translation>Error mode</translation>
    </message>
    <message>
        <source>$on$</source>
        <translation>On</translation>
    </message>
    <message>
        <source>$off$</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>$onInverse$</source>
        <translation>On, inverse</translation>
    </message>
    <message>
        <source>$AlarmStart$</source>
        <translation>Alarm start</translation>
    </message>
    <message>
        <source>$AlarmHysteresis$</source>
        <translation>Alarm hysteresis</translation>
    </message>
    <message>
        <source>$AlarmWidth$</source>
        <translation>Alarm width</translation>
    </message>
    <message>
        <source>$Environment$</source>
        <translation>Environment</translation>
    </message>
    <message>
        <source>$offset$</source>
        <translation>Offset</translation>
    </message>
    <message>
        <source>$resetOffset$</source>
        <translation>Reset offset</translation>
    </message>
    <message>
        <source>$setOffset$</source>
        <translation>Distance as offset</translation>
    </message>
    <message>
        <source>$temperature$</source>
        <translation>Temperature</translation>
    </message>
    <message>
        <source>$NoData$</source>
        <translation>No data</translation>
    </message>
    <message>
        <source>$refresh$</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>$Autostart$</source>
        <translation>Autostart</translation>
    </message>
    <message>
        <source>$AutostartCommand$</source>
        <translation>Autostart command</translation>
    </message>
    <message>
        <source>$dt$</source>
        <translation>DT tracking</translation>
    </message>
    <message>
        <source>$ds$</source>
        <translation>DS 7 m</translation>
    </message>
    <message>
        <source>$dw$</source>
        <translation>DW 10 Hz</translation>
    </message>
    <message>
        <source>$dx$</source>
        <translation>DX 50 Hz</translation>
    </message>
    <message>
        <source>$df$</source>
        <translation>DF triggered</translation>
    </message>
    <message>
        <source>$dm$</source>
        <translation>DM single</translation>
    </message>
    <message>
        <source>$tp$</source>
        <translation>TP temperature</translation>
    </message>
    <message>
        <source>$id$</source>
        <translation>ID information</translation>
    </message>
    <message>
        <source>$AutostartTrigger$</source>
        <translation>Autostart trigger</translation>
    </message>
    <message>
        <source>$AutostartEdge$</source>
        <translation>Autostart edge</translation>
    </message>
    <message>
        <source>$FactoryDefault$</source>
        <translation>Factory settings</translation>
    </message>
    <message>
        <source>$ResetToFactoryDefault$</source>
        <translation>Reset all settings</translation>
    </message>
    <message>
        <source>$Reset$</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>$SuccessReset$</source>
        <translation>The sensor was reset to its factory settings.</translation>
    </message>
    <message>
        <source>$FailedReset$</source>
        <translation>The sensor could not be reset.</translation>
    </message>
    <message>
        <source>$SensorError$</source>
        <translation>The sensor refused the scale factor.</translation>
    </message>
    <message>
        <source>measurementModeCombo_HELP</source>
        <translation>&lt;b&gt;Measurement mode&lt;/b&gt;&lt;br&gt;The kind of tracking the sensor starts with.</translation>
    </message>
    <message>
        <source>measurementTimeCombo_HELP</source>
        <translation>&lt;b&gt;Measure time&lt;/b&gt;&lt;br&gt;Time for one measurement; automatic lets the sensor choose.</translation>
    </message>
    <message>
        <source>floatingAverageBox_HELP</source>
        <translation>&lt;b&gt;Average&lt;/b&gt;&lt;br&gt;Number of values in the floating average (1 to 20).</translation>
    </message>
    <message>
        <source>triggerDelayBox_Help</source>
        <translation>&lt;b&gt;Trigger delay&lt;/b&gt;&lt;br&gt;Delay between the trigger and the measurement, in ms.</translation>
    </message>
    <message>
        <source>triggerEdgeCombo_HELP</source>
        <translation>&lt;b&gt;Trigger edge&lt;/b&gt;&lt;br&gt;The edge of the trigger input that starts a measurement.</translation>
    </message>
    <message>
        <source>scalingFactorBox_Help</source>
        <translation>&lt;b&gt;Scale factor&lt;/b&gt;&lt;br&gt;Every distance is multiplied by this factor; 1 for millimetres.</translation>
    </message>
    <message>
        <source>precedingValuesBox_HELP</source>
        <translation>&lt;b&gt;Preceding values&lt;/b&gt;&lt;br&gt;Number of earlier values a new value is compared with.</translation>
    </message>
    <message>
        <source>validRangeBox_Help</source>
        <translation>&lt;b&gt;Valid range&lt;/b&gt;&lt;br&gt;Largest difference to the preceding values that a value may show.</translation>
    </message>
    <message>
        <source>invalidValuesBox_Help</source>
        <translation>&lt;b&gt;Invalid values&lt;/b&gt;&lt;br&gt;Values outside the range that are removed before an error is output.</translation>
    </message>
    <message>
        <source>dataFormatCombo_Help</source>
        <translation>&lt;b&gt;Output format&lt;/b&gt;&lt;br&gt;Format of the values on the serial interface.</translation>
    </message>
    <message>
        <source>rangeStartBox_Help</source>
        <translation>&lt;b&gt;Range begin&lt;/b&gt;&lt;br&gt;Distance at which the analog output gives 4 mA.</translation>
    </message>
    <message>
        <source>rangeEndBox_Help</source>
        <translation>&lt;b&gt;Range end&lt;/b&gt;&lt;br&gt;Distance at which the analog output gives 20 mA.</translation>
    </message>
    <message>
        <source>errorModeBox_Help</source>
        <translation>&lt;b&gt;Error mode&lt;/b&gt;&lt;br&gt;How the switching output reports an error.</translation>
    </message>
    <message>
        <source>alarmStartBox_Help</source>
        <translation>&lt;b&gt;Alarm start&lt;/b&gt;&lt;br&gt;Distance at which the switching output switches.</translation>
    </message>
    <message>
        <source>alarmHysteresisBox_Help</source>
        <translation>&lt;b&gt;Alarm hysteresis&lt;/b&gt;&lt;br&gt;Hysteresis of the switching output.</translation>
    </message>
    <message>
        <source>alarmWidthBox_Help</source>
        <translation>&lt;b&gt;Alarm width&lt;/b&gt;&lt;br&gt;Width of the switching range.</translation>
    </message>
    <message>
        <source>offsetBox_Help</source>
        <translation>&lt;b&gt;Offset&lt;/b&gt;&lt;br&gt;Added to every distance.</translation>
    </message>
    <message>
        <source>temperatureRefreshButton_Help</source>
        <translation>&lt;b&gt;Temperature&lt;/b&gt;&lt;br&gt;The sensor's inner temperature in °C; refresh reads it again.</translation>
    </message>
    <message>
        <source>autostartCommandCombo_Help</source>
        <translation>&lt;b&gt;Autostart command&lt;/b&gt;&lt;br&gt;The command the sensor runs when it is switched on.</translation>
    </message>
    <message>
        <source>autostartTriggerCombo_Help</source>
        <translation>&lt;b&gt;Autostart trigger&lt;/b&gt;&lt;br&gt;Whether the autostart waits for the trigger input.</translation>
    </message>
    <message>
        <source>autostartTriggerEdgeCombo_Help</source>
        <translation>&lt;b&gt;Autostart edge&lt;/b&gt;&lt;br&gt;The edge of the trigger input the autostart waits for.</translation>
    </message>
</context>
<context>
    <name>DaqPlugin</name>
    <message>
        <source>$SensorError$</source>
        <translation>The sensor reported an error.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>$SensorError$</source>
        <translation>The sensor reported an error.</translation>
    </message>
    <message>
        <source>$ArticleNumber$</source>
        <translation>Article number</translation>
    </message>
    <message>
        <source>$Softwareversion$</source>
        <translation>Software version</translation>
    </message>
    <message>
        <source>$SerialNumber$</source>
        <translation>Serial number</translation>
    </message>
    <message>
        <source>$Option$</source>
        <translation>Option</translation>
    </message>
    <message>
        <source>$MacAddress$</source>
        <translation>MAC address</translation>
    </message>
    <message>
        <source>$Sensor$</source>
        <translation>Sensor</translation>
    </message>
    <message>
        <source>$Range$</source>
        <translation>Measuring range</translation>
    </message>
    <message>
        <source>$Version$</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>$HardwareRevision$</source>
        <translation>Hardware revision</translation>
    </message>
    <message>
        <source>$FPGAVersion$</source>
        <translation>FPGA version</translation>
    </message>
    <message>
        <source>$WebpageVersion$</source>
        <translation>Web page version</translation>
    </message>
    <message>
        <source>$BootVersion$</source>
        <translation>Boot loader version</translation>
    </message>
    <message>
        <source>$CalibrationDate$</source>
        <translation>Calibration date</translation>
    </message>
    <message>
        <source>$CalibrationTable$</source>
        <translation>Calibration table</translation>
    </message>
    <message>
        <source>$CableHead$</source>
        <translation>Cable head</translation>
    </message>
    <message>
        <source>$Variant$</source>
        <translation>Variant</translation>
    </message>
    <message>
        <source>$OutputVariant$</source>
        <translation>Output variant</translation>
    </message>
    <message>
        <source>$BuildID$</source>
        <translation>Build ID</translation>
    </message>
    <message>
        <source>$BuildTimestamp$</source>
        <translation>Build time</translation>
    </message>
    <message>
        <source>$ImageType$</source>
        <translation>Image type</translation>
    </message>
    <message>
        <source>$ScalingFactorPRK$</source>
        <translation>The sensor's scale factor is %1, not 1. Set it back to 1?</translation>
    </message>
</context>
<context>
    <name>DialogEVT3561FFT</name>
    <message>
        <source>Frequenzen</source>
        <translation>Frequencies</translation>
    </message>
</context>
<context>
    <name>DialogEVT3561</name>
    <message>
        <source>Settings</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>$FilterConfiguration$</source>
        <translation>Filter configuration</translation>
    </message>
    <message>
        <source>$LPF$</source>
        <translation>Low-pass filter (Hz)</translation>
    </message>
    <message>
        <source>$DataRate$</source>
        <translation>Data rate (Hz)</translation>
    </message>
    <message>
        <source>$DataRateTooHigh$</source>
        <translation>Data rate too high (Hz)</translation>
    </message>
    <message>
        <source>$NoData$</source>
        <translation>No data</translation>
    </message>
    <message>
        <source>$HPF$</source>
        <translation>High-pass filter (Hz)</translation>
    </message>
    <message>
        <source>$Disabled$</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>$MeasurementRange$</source>
        <translation>Measurement range</translation>
    </message>
    <message>
        <source>$CurrentRange$</source>
        <translation>Analog range (g)</translation>
    </message>
    <message>
        <source>$CurrentScaleAnalog$</source>
        <translation>Scaling of the analog outputs</translation>
    </message>
    <message>
        <source>$Sensitivity$</source>
        <translation>Sensitivity</translation>
    </message>
    <message>
        <source>$Output1$</source>
        <translation>Output 1</translation>
    </message>
    <message>
        <source>$Output2$</source>
        <translation>Output 2</translation>
    </message>
    <message>
        <source>$Output3$</source>
        <translation>Output 3</translation>
    </message>
    <message>
        <source>$ModeType$</source>
        <translation>Output type</translation>
    </message>
    <message>
        <source>$OutputOff$</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>$OutputCurrent$</source>
        <translation>Current 4..20 mA</translation>
    </message>
    <message>
        <source>$OutputVoltage$</source>
        <translation>Voltage 0.5..4.5 V</translation>
    </message>
    <message>
        <source>$OutputSwitch$</source>
        <translation>Switching output</translation>
    </message>
    <message>
        <source>$ActiveAxis$</source>
        <translation>Active axis</translation>
    </message>
    <message>
        <source>$VectorAddition$</source>
        <translation>Sum of axes</translation>
    </message>
    <message>
        <source>$thresholdA$</source>
        <translation>Switch-on (g)</translation>
    </message>
    <message>
        <source>$thresholdB$</source>
        <translation>Switch-off (g)</translation>
    </message>
    <message>
        <source>$Mode$</source>
        <translation>Switching</translation>
    </message>
    <message>
        <source>$Immediately$</source>
        <translation>At once</translation>
    </message>
    <message>
        <source>$AfterTime$</source>
        <translation>Delayed</translation>
    </message>
    <message>
        <source>$DelayTime$</source>
        <translation>Delay (samples)</translation>
    </message>
    <message>
        <source>$DelaySamples$</source>
        <translation>Delay (ms)</translation>
    </message>
    <message>
        <source>$FactoryDefault$</source>
        <translation>Factory settings</translation>
    </message>
    <message>
        <source>$ResetToFactoryDefault$</source>
        <translation>Reset to factory settings</translation>
    </message>
    <message>
        <source>$Reset$</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>$SuccessReset$</source>
        <translation>The sensor was reset to its factory settings.</translation>
    </message>
    <message>
        <source>$FailedReset$</source>
        <translation>The sensor could not be reset.</translation>
    </message>
    <message>
        <source>Empfindlichkeit: %1mA/g 	 %2V/g</source>
        <translation>Sensitivity: %1mA/g 	 %2V/g</translation>
    </message>
    <message>
        <source>Digital Resolution: %1</source>
        <translation>Digital resolution: %1</translation>
    </message>
    <message>
        <source>tiefpassCombo_HELP</source>
        <translation>&lt;b&gt;Low-pass filter&lt;/b&gt;&lt;br&gt;Cut-off frequency of the low-pass filter; the data rate is four times this frequency.</translation>
    </message>
    <message>
        <source>hochpassCombo_HELP</source>
        <translation>&lt;b&gt;High-pass filter&lt;/b&gt;&lt;br&gt;Cut-off frequency of the high-pass filter, offered for the current data rate.</translation>
    </message>
    <message>
        <source>messbereichBox_HELP</source>
        <translation>&lt;b&gt;Analog range&lt;/b&gt;&lt;br&gt;The acceleration that drives the current and voltage outputs to their ends.</translation>
    </message>
    <message>
        <source>ch1TriggerBox_HELP</source>
        <translation>&lt;b&gt;Switching&lt;/b&gt;&lt;br&gt;Switch at once, or only after the level was exceeded for the delay.</translation>
    </message>
    <message>
        <source>ch1TriggerLevelOnBox_HELP</source>
        <translation>&lt;b&gt;Switch-on level&lt;/b&gt;&lt;br&gt;The output switches on above this acceleration.</translation>
    </message>
    <message>
        <source>ch1TriggerLevelOffBox_HELP</source>
        <translation>&lt;b&gt;Switch-off level&lt;/b&gt;&lt;br&gt;The output switches off below this acceleration; never above the switch-on level.</translation>
    </message>
    <message>
        <source>triggerTimeValue_HELP</source>
        <translation>&lt;b&gt;Delay&lt;/b&gt;&lt;br&gt;Samples the level must be exceeded before the output switches.</translation>
    </message>
    <message>
        <source>triggerAfter_HELP</source>
        <translation>&lt;b&gt;Delay in ms&lt;/b&gt;&lt;br&gt;The delay at the current data rate.</translation>
    </message>
    <message>
        <source>axis_HELP</source>
        <translation>&lt;b&gt;Axes&lt;/b&gt;&lt;br&gt;The axes whose vector sum the switching output watches.</translation>
    </message>
</context>
<context>
    <name>DialogKH1466</name>
    <message>
        <source>Settings</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>$Measurement$</source>
        <translation>Measurement</translation>
    </message>
    <message>
        <source>$Measurement rate:$</source>
        <translation>Measuring rate:</translation>
    </message>
    <message>
        <source>$Averaging$</source>
        <translation>Averaging</translation>
    </message>
    <message>
        <source>$None$</source>
        <translation>None</translation>
    </message>
    <message>
        <source>$Moving over$</source>
        <translation>Moving over</translation>
    </message>
    <message>
        <source>$values$</source>
        <translation>values</translation>
    </message>
    <message>
        <source>$Recursive$</source>
        <translation>Recursive over</translation>
    </message>
    <message>
        <source>$Median of$</source>
        <translation>Median of</translation>
    </message>
    <message>
        <source>$Acquisition mode$</source>
        <translation>Acquisition mode</translation>
    </message>
    <message>
        <source>$Measuring off$</source>
        <translation>Measuring off</translation>
    </message>
    <message>
        <source>$Measuring on$</source>
        <translation>Measuring on</translation>
    </message>
    <message>
        <source>$Trigger: rising edge$</source>
        <translation>Trigger: rising edge</translation>
    </message>
    <message>
        <source>$Trigger: falling edge$</source>
        <translation>Trigger: falling edge</translation>
    </message>
    <message>
        <source>$Gate: high level$</source>
        <translation>Gate: high level</translation>
    </message>
    <message>
        <source>$Gate: low level$</source>
        <translation>Gate: low level</translation>
    </message>
    <message>
        <source>$Values$</source>
        <translation>Values per trigger</translation>
    </message>
    <message>
        <source>$SaveConfig$</source>
        <translation>Save settings</translation>
    </message>
    <message>
        <source>$TargetMaterial$</source>
        <translation>Target material</translation>
    </message>
    <message>
        <source>$FerromagneticTarget$</source>
        <translation>Ferromagnetic target</translation>
    </message>
    <message>
        <source>$NonFerromagneticTraget$</source>
        <translation>Non-ferromagnetic target</translation>
    </message>
    <message>
        <source>$SpecialTargetMaterial1$</source>
        <translation>Special target material 1</translation>
    </message>
    <message>
        <source>$SpecialTargetMaterial2$</source>
        <translation>Special target material 2</translation>
    </message>
    <message>
        <source>$CalibrationMode$</source>
        <translation>Calibration mode</translation>
    </message>
    <message>
        <source>$StandardCalibration$</source>
        <translation>Standard calibration</translation>
    </message>
    <message>
        <source>$ExtendedCalibration$</source>
        <translation>Extended calibration</translation>
    </message>
    <message>
        <source>$ExportCalibration$</source>
        <translation>Export calibration</translation>
    </message>
    <message>
        <source>$ImportCalibration$</source>
        <translation>Import calibration</translation>
    </message>
    <message>
        <source>$CalibrationVisualization$</source>
        <translation>Calibration</translation>
    </message>
    <message>
        <source>$StatusText$</source>
        <translation>Choose the target material and the mode, then start the calibration.</translation>
    </message>
    <message>
        <source>$CalibrationState$</source>
        <translation>Calibration state</translation>
    </message>
    <message>
        <source>$EnterValue$</source>
        <translation>Enter the measured distance:</translation>
    </message>
    <message>
        <source>$RestoreFactoryCalibration$</source>
        <translation>Restore factory calibration</translation>
    </message>
    <message>
        <source>$StartCalibration$</source>
        <translation>Start calibration</translation>
    </message>
    <message>
        <source>$CalibrationProgress$</source>
        <translation>Calibration progress</translation>
    </message>
    <message>
        <source>$Calibrate Start Pos$</source>
        <translation>Calibrate start position</translation>
    </message>
    <message>
        <source>$Calibrate End Pos$</source>
        <translation>Calibrate end position</translation>
    </message>
    <message>
        <source>$Calibrate Mid Pos$</source>
        <translation>Calibrate mid position</translation>
    </message>
    <message>
        <source>$Calibration Start$</source>
        <translation>Start calibration</translation>
    </message>
    <message>
        <source>$Cancel Calibration$</source>
        <translation>Cancel calibration</translation>
    </message>
    <message>
        <source>$ResumeCalibration$</source>
        <translation>Resume calibration</translation>
    </message>
    <message>
        <source>$NQU0:	Step 1/3: Acquisition of the measurement range beginning
Move the measurement target to the start position and press the calibrate button.$</source>
        <translation>Step 1/3: start of the measuring range
Move the target to the start position and press the calibrate button.</translation>
    </message>
    <message>
        <source>$NQU0:	Step 2/3: Acquisition of the measurement range end
Move the measurement target to the end position and press the calibrate button.$</source>
        <translation>Step 2/3: end of the measuring range
Move the target to the end position and press the calibrate button.</translation>
    </message>
    <message>
        <source>$NQU0:	Step 3/3: Acquisition of the measurement range center
Move the measurement target to the mid position and press the calibrate button.$</source>
        <translation>Step 3/3: middle of the measuring range
Move the target to the mid position and press the calibrate button.</translation>
    </message>
    <message>
        <source>$NQU0:	Step 1/3: Acquisition of the measurement range beginning
Extended mode: Insert start pos target and enter the distance.$</source>
        <translation>Step 1/3: start of the measuring range
Place the target at the start position and enter its measured distance.</translation>
    </message>
    <message>
        <source>$NQU0:	Step 2/3: Acquisition of the measurement range end
Extended mode: Insert end pos target and enter the distance.$</source>
        <translation>Step 2/3: end of the measuring range
Place the target at the end position and enter its measured distance.</translation>
    </message>
    <message>
        <source>$NQU0:	Step 3/3: Acquisition of the measurement range center
Extended mode: Insert mid pos target and enter the distance.$</source>
        <translation>Step 3/3: middle of the measuring range
Place the target at the mid position and enter its measured distance.</translation>
    </message>
    <message>
        <source>$AbortCalibration$</source>
        <translation>The calibration was cancelled.</translation>
    </message>
    <message>
        <source>$currentCalibState$</source>
        <translation>Calibration state</translation>
    </message>
    <message>
        <source>$noOperationSensorDisconnected$</source>
        <translation>no sensor connected</translation>
    </message>
    <message>
        <source>$noOperationSensorConnected$</source>
        <translation>sensor connected, not ready</translation>
    </message>
    <message>
        <source>$uncalibrated$</source>
        <translation>not calibrated</translation>
    </message>
    <message>
        <source>$startCalibrated$</source>
        <translation>start calibrated</translation>
    </message>
    <message>
        <source>$startAndEndCalibrated$</source>
        <translation>start and end calibrated</translation>
    </message>
    <message>
        <source>$allCalibrated$</source>
        <translation>calibrated</translation>
    </message>
    <message>
        <source>$incompatible$</source>
        <translation>sensor and controller do not match</translation>
    </message>
    <message>
        <source>$CalibStateError$</source>
        <translation>Unknown calibration state.</translation>
    </message>
    <message>
        <source>$SensorHibernation$</source>
        <translation>The sensor is not ready (hibernation).</translation>
    </message>
    <message>
        <source>$CalibSensor$</source>
        <translation>Calibration: </translation>
    </message>
    <message>
        <source>$ErrorStart$</source>
        <translation>the start position failed. </translation>
    </message>
    <message>
        <source>$ErrorEnd$</source>
        <translation>the end position failed. </translation>
    </message>
    <message>
        <source>$ErrorMid$</source>
        <translation>the mid position failed. </translation>
    </message>
    <message>
        <source>$IncompatibleError$</source>
        <translation>sensor and controller do not match. </translation>
    </message>
    <message>
        <source>$ErrorCode$</source>
        <translation>Error code: </translation>
    </message>
    <message>
        <source>$Repeat$</source>
        <translation>Repeat</translation>
    </message>
    <message>
        <source>$FactoryCalib$</source>
        <translation>Restore the factory calibration of the sensor?</translation>
    </message>
    <message>
        <source>$resetToDefault$</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>$Reset successful$</source>
        <translation>The factory calibration was restored.</translation>
    </message>
    <message>
        <source>$SensorError$</source>
        <translation>The sensor reported an error.</translation>
    </message>
    <message>
        <source>$ExportCalib$</source>
        <translation>Save the sensor's calibration to a file?</translation>
    </message>
    <message>
        <source>$ImportCalib$</source>
        <translation>Load a calibration file into the controller?</translation>
    </message>
    <message>
        <source>$ExportSuccess$</source>
        <translation>The calibration was saved.</translation>
    </message>
    <message>
        <source>$ExportFailed$</source>
        <translation>Saving the calibration failed:</translation>
    </message>
    <message>
        <source>$ImportSuccess$</source>
        <translation>The calibration was loaded.</translation>
    </message>
    <message>
        <source>$ImportAbort$</source>
        <translation>The calibration was not loaded.</translation>
    </message>
    <message>
        <source>$ImportNoCalibration$</source>
        <translation>The file holds no calibration: nothing was loaded into the controller.</translation>
    </message>
    <message>
        <source>$ImportCalibrationIncompatible$</source>
        <translation>The calibration file belongs to another sensor.</translation>
    </message>
    <message>
        <source>Save File</source>
        <translation>Save calibration</translation>
    </message>
    <message>
        <source>Load File</source>
        <translation>Load calibration</translation>
    </message>
    <message>
        <source>Calib-File (*.calib)</source>
        <translation>Calibration files (*.calib)</translation>
    </message>
    <message>
        <source>movingCombo_HELP</source>
        <translation>&lt;b&gt;Moving average&lt;/b&gt;&lt;br&gt;Number of values averaged.</translation>
    </message>
    <message>
        <source>recursiveCombo_HELP</source>
        <translation>&lt;b&gt;Recursive average&lt;/b&gt;&lt;br&gt;Weight of the past values.</translation>
    </message>
    <message>
        <source>medianCombo_HELP</source>
        <translation>&lt;b&gt;Median&lt;/b&gt;&lt;br&gt;Number of values the median is taken of.</translation>
    </message>
    <message>
        <source>radioButtonNone_HELP</source>
        <translation>&lt;b&gt;No averaging&lt;/b&gt;&lt;br&gt;Every value as measured.</translation>
    </message>
    <message>
        <source>radioButtonMoving_HELP</source>
        <translation>&lt;b&gt;Moving average&lt;/b&gt;&lt;br&gt;The mean of the last values.</translation>
    </message>
    <message>
        <source>radioButtonRecusive_HELP</source>
        <translation>&lt;b&gt;Recursive average&lt;/b&gt;&lt;br&gt;Each value weighs in with the past ones.</translation>
    </message>
    <message>
        <source>radioButtonMedian_HELP</source>
        <translation>&lt;b&gt;Median&lt;/b&gt;&lt;br&gt;The middle value of the last values; removes spikes.</translation>
    </message>
    <message>
        <source>radioButtonRisingEdge_Help</source>
        <translation>&lt;b&gt;Trigger: rising edge&lt;/b&gt;&lt;br&gt;The given number of values after each rising edge of the trigger input.</translation>
    </message>
    <message>
        <source>radioButtonFallingEdge_Help</source>
        <translation>&lt;b&gt;Trigger: falling edge&lt;/b&gt;&lt;br&gt;The given number of values after each falling edge of the trigger input.</translation>
    </message>
    <message>
        <source>averagingBox_Help</source>
        <translation>&lt;b&gt;Averaging&lt;/b&gt;&lt;br&gt;How the controller averages its values; not with edge triggering.</translation>
    </message>
</context>
<context>
    <name>DialogKH1466MenuControl</name>
    <message>
        <source>$Menu$</source>
        <translation>Menu</translation>
    </message>
    <message>
        <source>$General$</source>
        <translation>General</translation>
    </message>
    <message>
        <source>$Calibration$</source>
        <translation>Calibration</translation>
    </message>
</context>
<context>
    <name>DialogPRK8836_PRK1266</name>
    <message>
        <source>$SuccessReset$</source>
        <translation>The sensor was reset to its factory settings.</translation>
    </message>
    <message>
        <source>$FailedReset$</source>
        <translation>The sensor could not be reset.</translation>
    </message>
</context>
<context>
    <name>DialogPRK445x7x</name>
    <message>
        <source>$NoData$</source>
        <translation>No data</translation>
    </message>
    <message>
        <source>$SuccessReset$</source>
        <translation>The sensor was reset to its factory settings.</translation>
    </message>
    <message>
        <source>$FailedReset$</source>
        <translation>The sensor could not be reset.</translation>
    </message>
    <message>
        <source>measurementModeCombo_HELP</source>
        <translation>&lt;b&gt;Measurement mode&lt;/b&gt;&lt;br&gt;Distance or velocity tracking when the sensor measures continuously.</translation>
    </message>
    <message>
        <source>measurementTargetSelectionCombo_HELP</source>
        <translation>&lt;b&gt;Target selection&lt;/b&gt;&lt;br&gt;Which of several targets in the beam is measured.</translation>
    </message>
    <message>
        <source>measurementRateBox_HELP</source>
        <translation>&lt;b&gt;Measurement rate&lt;/b&gt;&lt;br&gt;Measurements per second.</translation>
    </message>
    <message>
        <source>floatingAverageBox_HELP</source>
        <translation>&lt;b&gt;Average over&lt;/b&gt;&lt;br&gt;Number of values in the floating average.</translation>
    </message>
    <message>
        <source>measurementGainCombo_HELP</source>
        <translation>&lt;b&gt;Gain&lt;/b&gt;&lt;br&gt;Receiver gain; automatic lets the sensor choose.</translation>
    </message>
    <message>
        <source>measurementCalibrationSpinbox_HELP</source>
        <translation>&lt;b&gt;Calibration interval&lt;/b&gt;&lt;br&gt;Seconds between two internal calibrations.</translation>
    </message>
    <message>
        <source>windowRangeBeginBox_HELP</source>
        <translation>&lt;b&gt;Window range begin&lt;/b&gt;&lt;br&gt;Nearest distance that is measured.</translation>
    </message>
    <message>
        <source>windowRangeEndBox_HELP</source>
        <translation>&lt;b&gt;Window range end&lt;/b&gt;&lt;br&gt;Farthest distance that is measured.</translation>
    </message>
    <message>
        <source>outputOutsideMeasWindowCombo_HELP</source>
        <translation>&lt;b&gt;Output outside window range&lt;/b&gt;&lt;br&gt;What the sensor puts out for a distance outside the window.</translation>
    </message>
    <message>
        <source>triggerDelayBox_Help</source>
        <translation>&lt;b&gt;Trigger delay&lt;/b&gt;&lt;br&gt;Delay between the trigger and the measurement, in ms.</translation>
    </message>
    <message>
        <source>triggerEdgeCombo_HELP</source>
        <translation>&lt;b&gt;Trigger edge&lt;/b&gt;&lt;br&gt;The edge of the trigger input that starts a measurement.</translation>
    </message>
    <message>
        <source>triggerModeCombo_Help</source>
        <translation>&lt;b&gt;Trigger mode&lt;/b&gt;&lt;br&gt;A single measurement or measuring while triggered.</translation>
    </message>
    <message>
        <source>triggerConfigCombo_HELP</source>
        <translation>&lt;b&gt;Trigger configured for&lt;/b&gt;&lt;br&gt;Whether the trigger pin is an input or an output.</translation>
    </message>
    <message>
        <source>triggerInputTypeCombo_HELP</source>
        <translation>&lt;b&gt;Trigger input type&lt;/b&gt;&lt;br&gt;The edge or level of the trigger input that starts a measurement.</translation>
    </message>
    <message>
        <source>scalingFactorBox_Help</source>
        <translation>&lt;b&gt;Scaling factor&lt;/b&gt;&lt;br&gt;Every distance is multiplied by this factor.</translation>
    </message>
    <message>
        <source>dataFormatCombo_Help</source>
        <translation>&lt;b&gt;Data format&lt;/b&gt;&lt;br&gt;Format of the values on the serial interface.</translation>
    </message>
    <message>
        <source>dataContentCombo_Help</source>
        <translation>&lt;b&gt;Data content&lt;/b&gt;&lt;br&gt;What each output line holds besides the distance.</translation>
    </message>
    <message>
        <source>seperatorCombo_Help</source>
        <translation>&lt;b&gt;Separator&lt;/b&gt;&lt;br&gt;The character that ends each output line.</translation>
    </message>
    <message>
        <source>formatSSICombo_Help</source>
        <translation>&lt;b&gt;Format SSI&lt;/b&gt;&lt;br&gt;Coding of the SSI output.</translation>
    </message>
    <message>
        <source>rangeStartBox_Help</source>
        <translation>&lt;b&gt;Range start&lt;/b&gt;&lt;br&gt;Distance at which the analog output gives 4 mA.</translation>
    </message>
    <message>
        <source>rangeEndBox_Help</source>
        <translation>&lt;b&gt;Range end&lt;/b&gt;&lt;br&gt;Distance at which the analog output gives 20 mA.</translation>
    </message>
    <message>
        <source>errorModeBox_Help</source>
        <translation>&lt;b&gt;Error mode&lt;/b&gt;&lt;br&gt;What the analog output shows after an error.</translation>
    </message>
    <message>
        <source>alarmLogic_Help</source>
        <translation>&lt;b&gt;Alarm logic&lt;/b&gt;&lt;br&gt;Normal or inverted switching output.</translation>
    </message>
    <message>
        <source>alarmStartBox_Help</source>
        <translation>&lt;b&gt;Alarm start&lt;/b&gt;&lt;br&gt;Distance at which the switching output switches.</translation>
    </message>
    <message>
        <source>alarmHysteresisBox_Help</source>
        <translation>&lt;b&gt;Alarm hysteresis&lt;/b&gt;&lt;br&gt;Hysteresis of the switching output.</translation>
    </message>
    <message>
        <source>alarmWidthBox_Help</source>
        <translation>&lt;b&gt;Alarm width&lt;/b&gt;&lt;br&gt;Width of the switching range.</translation>
    </message>
    <message>
        <source>offsetBox_Help</source>
        <translation>&lt;b&gt;Offset&lt;/b&gt;&lt;br&gt;Added to every distance.</translation>
    </message>
    <message>
        <source>temperatureRefreshButton_Help</source>
        <translation>&lt;b&gt;Temperature&lt;/b&gt;&lt;br&gt;The sensor's inner temperature in °C; refresh reads it again.</translation>
    </message>
    <message>
        <source>autostartCommandCombo_Help</source>
        <translation>&lt;b&gt;Autostart command&lt;/b&gt;&lt;br&gt;The command the sensor runs when it is switched on.</translation>
    </message>
    <message>
        <source>pilotLaserCombo_HELP</source>
        <translation>&lt;b&gt;Pilot laser&lt;/b&gt;&lt;br&gt;The visible pilot laser: off, on or flashing.</translation>
    </message>
</context>
<context>
    <name>DialogOAL3564</name>
    <message>
        <source>$FilterConfiguration$</source>
        <translation>Filter configuration</translation>
    </message>
    <message>
        <source>$Signal1LPF$</source>
        <translation>Low-pass signal</translation>
    </message>
    <message>
        <source>$Signal2SF$</source>
        <translation>Fused signal</translation>
    </message>
    <message>
        <source>$LWP$</source>
        <translation>Low-pass fc [Hz]</translation>
    </message>
    <message>
        <source>$GyroInfluence$</source>
        <translation>Gyro weight [%]</translation>
    </message>
    <message>
        <source>$MeasurementRange$</source>
        <translation>Measuring range</translation>
    </message>
    <message>
        <source>$MeasurementWhole$</source>
        <translation>End angle [°]</translation>
    </message>
    <message>
        <source>$MeasurementStart$</source>
        <translation>Start angle [°]</translation>
    </message>
    <message>
        <source>$OffsetInc$</source>
        <translation>Taught zero angle [°]</translation>
    </message>
    <message>
        <source>$CurrentInc$</source>
        <translation>Inclination [°]</translation>
    </message>
    <message>
        <source>$Sensitivity$</source>
        <translation>Sensitivity</translation>
    </message>
    <message>
        <source>$SetZero$</source>
        <translation>Set zero</translation>
    </message>
    <message>
        <source>$CurrentValue$</source>
        <translation>Measured value</translation>
    </message>
    <message>
        <source>$CurrentScaleAnalog$</source>
        <translation>Scaling of the analog output:</translation>
    </message>
    <message>
        <source>$OutputAnalog$</source>
        <translation>Analog output</translation>
    </message>
    <message>
        <source>$OutputType$</source>
        <translation>Output type</translation>
    </message>
    <message>
        <source>$Off$</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>$CurrentOut$</source>
        <translation>Current 4-20 mA</translation>
    </message>
    <message>
        <source>$VoltageOut$</source>
        <translation>Voltage 0.5-4.5 V</translation>
    </message>
    <message>
        <source>$Switch$</source>
        <translation>Switching output</translation>
    </message>
    <message>
        <source>$SignalOutput$</source>
        <translation>Output signal</translation>
    </message>
    <message>
        <source>$TriggerOn$</source>
        <translation>Switch-on threshold [°]</translation>
    </message>
    <message>
        <source>$DelayOn$</source>
        <translation>Switch-on delay [ms]</translation>
    </message>
    <message>
        <source>$TriggerOff$</source>
        <translation>Switch-off threshold [°]</translation>
    </message>
    <message>
        <source>$DelayOff$</source>
        <translation>Switch-off delay [ms]</translation>
    </message>
    <message>
        <source>$Reset$</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>$ToReset$</source>
        <translation>Factory settings</translation>
    </message>
    <message>
        <source>$ResetButton$</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>$SuccessReset$</source>
        <translation>The sensor was reset to its factory settings.</translation>
    </message>
    <message>
        <source>$FailedReset$</source>
        <translation>The sensor could not be reset.</translation>
    </message>
    <message>
        <source>Empfindlichkeit: %1 mA/Grad</source>
        <translation>Sensitivity: %1 mA/°</translation>
    </message>
    <message>
        <source>Empfindlichkeit: %1 V/Grad</source>
        <translation>Sensitivity: %1 V/°</translation>
    </message>
    <message>
        <source>4mA = %1 Grad</source>
        <translation>4 mA = %1°</translation>
    </message>
    <message>
        <source>20mA = %1 Grad</source>
        <translation>20 mA = %1°</translation>
    </message>
    <message>
        <source>0.5V = %1 Grad</source>
        <translation>0.5 V = %1°</translation>
    </message>
    <message>
        <source>4.5V = %1 Grad</source>
        <translation>4.5 V = %1°</translation>
    </message>
    <message>
        <source>filterSpin_HELP</source>
        <translation>&lt;b&gt;Low-pass filter&lt;/b&gt;&lt;br&gt;Cut-off frequency of the FIR low-pass filter of signal 1.</translation>
    </message>
    <message>
        <source>gyroSpin_HELP</source>
        <translation>&lt;b&gt;Gyroscope weight&lt;/b&gt;&lt;br&gt;How strongly the gyroscope enters signal 2, the fused signal.</translation>
    </message>
    <message>
        <source>messbereichSpin_HELP</source>
        <translation>&lt;b&gt;End angle&lt;/b&gt;&lt;br&gt;The angle at the upper end of the analog output (20 mA or 4.5 V).</translation>
    </message>
    <message>
        <source>offsetSpin_HELP</source>
        <translation>&lt;b&gt;Start angle&lt;/b&gt;&lt;br&gt;The angle at the lower end of the analog output (4 mA or 0.5 V).</translation>
    </message>
    <message>
        <source>grundWinkelValue_HELP</source>
        <translation>&lt;b&gt;Current inclination&lt;/b&gt;&lt;br&gt;The angle the sensor measures now, relative to the taught zero.</translation>
    </message>
    <message>
        <source>takeAsGrundWinkel_HELP</source>
        <translation>&lt;b&gt;Set zero&lt;/b&gt;&lt;br&gt;Makes the current inclination the zero angle.</translation>
    </message>
    <message>
        <source>grundwinkelBox_HELP</source>
        <translation>&lt;b&gt;Zero angle&lt;/b&gt;&lt;br&gt;The angle taught as zero.</translation>
    </message>
    <message>
        <source>thresholdA_HELP</source>
        <translation>&lt;b&gt;Switch-on threshold&lt;/b&gt;&lt;br&gt;The output switches on above this angle.</translation>
    </message>
    <message>
        <source>thresholdB_HELP</source>
        <translation>&lt;b&gt;Switch-off threshold&lt;/b&gt;&lt;br&gt;The output switches off below this angle.</translation>
    </message>
    <message>
        <source>holdTime1_HELP</source>
        <translation>&lt;b&gt;Switch-on delay&lt;/b&gt;&lt;br&gt;How long the angle must stay above the threshold before the output switches on.</translation>
    </message>
    <message>
        <source>delayTime2_HELP</source>
        <translation>&lt;b&gt;Switch-off delay&lt;/b&gt;&lt;br&gt;How long the angle must stay below the threshold before the output switches off.</translation>
    </message>
</context>
<context>
    <name>DialogBKT5</name>
    <message>
        <source>$SensorError$</source>
        <translation>The controller reported an error.</translation>
    </message>
    <message>
        <source>$SuccessReset$</source>
        <translation>The controller was reset to its factory settings.</translation>
    </message>
    <message>
        <source>$FailedReset$</source>
        <translation>The controller could not be reset.</translation>
    </message>
</context>
<context>
    <name>DialogVideoDisplayPlugin</name>
    <message>
        <source>VideoDisplay</source>
        <translation>Video signal</translation>
    </message>
    <message>
        <source>$NoVideoData$</source>
        <translation>No video signal is sent. Choose one in the video control.</translation>
    </message>
    <message>
        <source>$VideoDisabled$</source>
        <translation>The sensor's video mode is off.</translation>
    </message>
    <message>
        <source>$Channel$</source>
        <translation>Channel</translation>
    </message>
</context>
<context>
    <name>VideoDAQView</name>
    <message>
        <source>$VideoAxisRange$</source>
        <translation>Pixel position (%)</translation>
    </message>
    <message>
        <source>$VideoAxisIntensity$</source>
        <translation>Intensity (%)</translation>
    </message>
    <message>
        <source>$ResetVideoScale$</source>
        <translation>Reset the scales to the whole line</translation>
    </message>
</context>
<context>
    <name>VideoRoiControl</name>
    <message>
        <source>$EvaluationArea$</source>
        <translation>Evaluation area</translation>
    </message>
    <message>
        <source>$EvaluationStart$</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>$EvaluationStop$</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>$Threshold$</source>
        <translation>Threshold</translation>
    </message>
    <message>
        <source>$Channel$</source>
        <translation>Channel</translation>
    </message>
</context>
<context>
    <name>VideoSelectControl</name>
    <message>
        <source>$VideoControl$</source>
        <translation>Video signals</translation>
    </message>
    <message>
        <source>$SignalSelection$</source>
        <translation>Signals sent by the sensor:</translation>
    </message>
    <message>
        <source>$Channel$</source>
        <translation>Channel</translation>
    </message>
</context>
<context>
    <name>DialogBIJLoopMaintenanceControl</name>
    <message>
        <source>$SelectOfflineChannel$</source>
        <translation>Select a recorded protocol</translation>
    </message>
</context>
<context>
    <name>InduSetupDialog</name>
    <message>
        <source>Settings</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>Abort</translation>
    </message>
    <message>
        <source>$SensorSetup$</source>
        <translation>Sensor setup</translation>
    </message>
    <message>
        <source>$SensorModel$</source>
        <translation>Sensor model</translation>
    </message>
    <message>
        <source>$SensorModelTooltip$</source>
        <translation>Choose the connected sensor; the controller applies the model's data</translation>
    </message>
    <message>
        <source>$Amplitude$</source>
        <translation>Amplitude [mV]</translation>
    </message>
    <message>
        <source>$Frequency$</source>
        <translation>Frequency [Hz]</translation>
    </message>
    <message>
        <source>$AutoModelTooltip$</source>
        <translation>Let the controller detect the connected sensor</translation>
    </message>
    <message>
        <source>$AutoDetect$</source>
        <translation>Detect</translation>
    </message>
    <message>
        <source>$SensorSetupHelp$</source>
        <translation>&lt;b&gt;Sensor setup&lt;/b&gt;&lt;br&gt;Choose the connected sensor model, or let the controller detect it.&lt;br&gt;Frequency and amplitude apply to user-defined sensors only.</translation>
    </message>
    <message>
        <source>$AnalogOutput$</source>
        <translation>Analog output</translation>
    </message>
    <message>
        <source>$Bandwidth$</source>
        <translation>Bandwidth</translation>
    </message>
    <message>
        <source>$OutputRange$</source>
        <translation>Output range</translation>
    </message>
    <message>
        <source>$Automatic$</source>
        <translation>Automatic</translation>
    </message>
    <message>
        <source>$NoData$</source>
        <translation>no data</translation>
    </message>
    <message>
        <source>$AutoOutput$</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>$OutputHelp$</source>
        <translation>&lt;b&gt;Analog output&lt;/b&gt;&lt;br&gt;Choose the range of the analog output, or the automatic mode&lt;br&gt;in which the controller detects the connected input.&lt;br&gt;The gauge shows the present output value.</translation>
    </message>
    <message>
        <source>$TwoPointAdjustment$</source>
        <translation>Two-point adjustment</translation>
    </message>
    <message>
        <source>$Start$</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>$StartAdjustTooltip$</source>
        <translation>Start or abort the adjustment</translation>
    </message>
    <message>
        <source>$MoveTargetX1$</source>
        <translation>Move the target to point X1</translation>
    </message>
    <message>
        <source>$AnalogOutX1$</source>
        <translation>Output at X1</translation>
    </message>
    <message>
        <source>$DesiredX1$</source>
        <translation>The desired output value at X1</translation>
    </message>
    <message>
        <source>$mmScalingCheckboxTooltip$</source>
        <translation>Give the positions of the points in mm</translation>
    </message>
    <message>
        <source>$mmScaling$</source>
        <translation>Position [mm]</translation>
    </message>
    <message>
        <source>$mmScalingTooltip$</source>
        <translation>The position of X1 in mm</translation>
    </message>
    <message>
        <source>$EstimatedDisplacement$</source>
        <translation>Estimated displacement in percent of the measuring range</translation>
    </message>
    <message>
        <source>$SensorPositionPerc$</source>
        <translation>Position [%]</translation>
    </message>
    <message>
        <source>$MovePositionX1$</source>
        <translation>Take the present position as X1</translation>
    </message>
    <message>
        <source>$AcceptX1$</source>
        <translation>Accept X1</translation>
    </message>
    <message>
        <source>$MoveTargetX2$</source>
        <translation>Move the target to point X2</translation>
    </message>
    <message>
        <source>$AnalogOutX2$</source>
        <translation>Output at X2</translation>
    </message>
    <message>
        <source>$DesiredX2$</source>
        <translation>The desired output value at X2</translation>
    </message>
    <message>
        <source>$Absolute2P$</source>
        <translation>Absolute position [mm]</translation>
    </message>
    <message>
        <source>$Displacement2P$</source>
        <translation>Distance from X1 [mm]</translation>
    </message>
    <message>
        <source>$mmScalingCheckboxTooltipX2$</source>
        <translation>The position of X2 in mm</translation>
    </message>
    <message>
        <source>$MovePositionX2$</source>
        <translation>Take the present position as X2</translation>
    </message>
    <message>
        <source>$AcceptX2$</source>
        <translation>Accept X2</translation>
    </message>
    <message>
        <source>$Send$</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>$TwoPointDiagram$</source>
        <translation>Characteristic line</translation>
    </message>
    <message>
        <source>$HelpTwoPoint$</source>
        <translation>&lt;b&gt;Two-point adjustment&lt;/b&gt;&lt;br&gt;1. Click Start.&lt;br&gt;2. Move the target to X1, enter the desired output (and its position) and accept X1.&lt;br&gt;3. Move the target to X2, at least 20 % of the range away, enter its output and accept X2.</translation>
    </message>
    <message>
        <source>$ZeroPointScan$</source>
        <translation>Zero-point scan</translation>
    </message>
    <message>
        <source>$FindZero$</source>
        <translation>Find the zero point X0</translation>
    </message>
    <message>
        <source>$AnalogOutX0$</source>
        <translation>Output at X0</translation>
    </message>
    <message>
        <source>$DesiredX0$</source>
        <translation>The desired output value at X0</translation>
    </message>
    <message>
        <source>$mmScalingX0$</source>
        <translation>Position [mm]</translation>
    </message>
    <message>
        <source>$mmScalingZero$</source>
        <translation>The position of X0 in mm</translation>
    </message>
    <message>
        <source>$MoveX0$</source>
        <translation>Take the present position as X0 (within 10 % of the electrical zero)</translation>
    </message>
    <message>
        <source>$AcceptX0$</source>
        <translation>Accept X0</translation>
    </message>
    <message>
        <source>$MoveToX2$</source>
        <translation>Move the target to point X2</translation>
    </message>
    <message>
        <source>$DesiredX2_Zero$</source>
        <translation>The desired output value at X2</translation>
    </message>
    <message>
        <source>$AbsolutZero$</source>
        <translation>Absolute position [mm]</translation>
    </message>
    <message>
        <source>$DisplacementZero$</source>
        <translation>Distance from X0 [mm]</translation>
    </message>
    <message>
        <source>$mmScalingZeroX2$</source>
        <translation>The position of X2 in mm</translation>
    </message>
    <message>
        <source>$ZeroPointDiagram$</source>
        <translation>Characteristic line</translation>
    </message>
    <message>
        <source>$ZeroPointHelp$</source>
        <translation>&lt;b&gt;Zero-point scan&lt;/b&gt;&lt;br&gt;1. Click Start.&lt;br&gt;2. Move the target towards the electrical zero until X0 can be accepted, then accept X0.&lt;br&gt;3. Move the target to X2, at least 10 % away, enter its output and accept X2.</translation>
    </message>
    <message>
        <source>$ReadingParamsFailed$</source>
        <translation>Reading the sensor parameters failed.</translation>
    </message>
    <message>
        <source>$ReadSensorParamWait$</source>
        <translation>Reading the sensor parameters, please wait...</translation>
    </message>
    <message>
        <source>$SensortypeDetection$</source>
        <translation>Detecting the sensor type...</translation>
    </message>
    <message>
        <source>$AutodetectionOk$</source>
        <translation>The sensor type was detected.</translation>
    </message>
    <message>
        <source>$AutodetectionFailed$</source>
        <translation>No known sensor was detected.</translation>
    </message>
    <message>
        <source>$RestoreFactory$</source>
        <translation>Restoring the factory settings...</translation>
    </message>
    <message>
        <source>$RestoredFactory$</source>
        <translation>The factory settings were restored.</translation>
    </message>
    <message>
        <source>$AnalogDetection$</source>
        <translation>Detecting the analog output...</translation>
    </message>
    <message>
        <source>$AnalogDetectionOk$</source>
        <translation>The analog output was detected.</translation>
    </message>
    <message>
        <source>$WriteStatusWordFailed$</source>
        <translation>The controller did not take the request.</translation>
    </message>
    <message>
        <source>$ChangeAnalogType$</source>
        <translation>Change the analog output type?</translation>
    </message>
    <message>
        <source>$ReallyChange$</source>
        <translation>The controller switches its output at once.</translation>
    </message>
    <message>
        <source>$Yes$</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>$No$</source>
        <translation>No</translation>
    </message>
    <message>
        <source>$OutOfRange$</source>
        <translation>The calibration points lie outside the diagram.</translation>
    </message>
</context>
<context>
    <name>InduSetupDialogMenuControl</name>
    <message>
        <source>$Menu$</source>
        <translation>Menu</translation>
    </message>
    <message>
        <source>$General$</source>
        <translation>General</translation>
    </message>
    <message>
        <source>$Output$</source>
        <translation>Output</translation>
    </message>
    <message>
        <source>$Adjustment$</source>
        <translation>Adjustment</translation>
    </message>
    <message>
        <source>$TwoPoint$</source>
        <translation>Two-point</translation>
    </message>
    <message>
        <source>$ZeroPoint$</source>
        <translation>Zero-point</translation>
    </message>
</context>
</TS>
