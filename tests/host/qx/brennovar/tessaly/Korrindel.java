// Host stand-in of the Basler GigE camera class: its native methods (log lines: LogRecordingCamera).
package qx.brennovar.tessaly;

public class Korrindel extends LogRecordingCamera {
  public Korrindel() {
    super("Korrindel");
  }

  public native int libCheckLink();

  public native int libInitCam();

  public native void libCloseCam();

  public native int libStartAcquisition(int continuous);

  public native void libStopAcquisition();

  /** The first and third arguments carry nothing the plug-in reads. */
  public native int libAcquireSingleFrame(int unused1, byte[] frame, int unused3, boolean useArrayElements);

  public native int libGetLostFrames();

  public native String libGetError();

  public native int libSetClip(int x, int y, int width, int height);

  public native int libGetWidth();

  public native int libGetHeight();

  public native int libGetMaxWidth();

  public native int libGetMaxHeight();

  public native void libSetVideoMode(int mode);

  public native boolean libIsColorCam();

  public native int libEnableBinning(boolean on);

  public native void libEnableLongExposureMode(boolean on);

  public native void libToggleLineInverter(boolean on);

  public native boolean libIsAvailable(int propertyId);

  public native int libGetValue(int propertyId);

  public native int libGetMin(int propertyId);

  public native int libGetMax(int propertyId);

  public native void libSetValue(int propertyId, int value);

  public native boolean libIsEnabled(int propertyId);

  public native void libSetEnabled(int propertyId, boolean on);

  public native boolean libIsOnOffSupported(int propertyId);

  public native int libGetShutterRaw();

  public native int libGetShutterMin();

  public native int libGetShutterMax();

  public native int libSetShutterRaw(int microseconds);

  public native int libGetGainRaw();

  public native int libGetGainMin();

  public native int libGetGainMax();

  public native int libSetGainRaw(int value);

  public native void libEnableFPS(boolean on);

  public native void libSetFPS(float framesPerSecond);

  public native float libGetFPS();

  public native int libEnableGamma(boolean on);

  public native boolean libSupportsTimebase();

  public native int libSetExposureTimebase(float timebase);

  public native double libGetExposureTimebase();

  public native double libGetTemperature();

  public native void libEnableAutoExposure(boolean on);

  public native void libSetAutoExposureTargetValue(int value);

  public native int libGetAutoExposureEnabled();

  public native void libSetLUT(short[] table);

  public native int libEnableLUT(boolean on);

  public native int libGetLUTEnabled();

  public native String libGetCameraVendor();

  public native String libGetCameraModel();

  public native String libGetCameraFirmwareVersion();

  public native String libGetCameraUniqueID();
}
