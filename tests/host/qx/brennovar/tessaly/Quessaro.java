// Host stand-in of the Player One camera class: its native methods (log lines: LogRecordingCamera).
package qx.brennovar.tessaly;

public class Quessaro extends LogRecordingCamera {
  public Quessaro() {
    super("Quessaro");
  }

  public native int libNumberCams();

  public native String libCamNames();

  public native int libCheckLink();

  public native int libInitCam(int index);

  public native int libCloseCam();

  public native int libSetClip(int x, int y, int width, int height);

  public native int libSetBinning(int factor);

  public native int libGetMaxBinning();

  public native int libGetMaxWidth();

  public native int libGetMaxHeight();

  public native int libGetWidth();

  public native int libGetHeight();

  public native int libSetVideoMode(int mode);

  public native int libStartAcquisition();

  public native int libStopAcquisition();

  /** The first and third arguments carry nothing the plug-in reads. */
  public native int libAcquireSingleFrame(int unused1, byte[] frame, int unused3, boolean useArrayElements);

  public native int libGetLostFrames();

  public native boolean libIsAvailable(int propertyId);

  public native int libGetValue(int propertyId);

  public native int libGetMin(int propertyId);

  public native int libGetMax(int propertyId);

  public native int libSetValue(int propertyId, int value, boolean auto);

  public native float libGetTemp();

  public native float libGetElectronsPerADU();

  public native float libGetPixelSize();

  public native int libGetBitDepth();

  public native boolean libIsColorCam();

  public native int libBayerPattern();

  public native boolean libIsUSB3();

  public native boolean libIsUSB3Camera();

  public native void libPulseGuide(int direction, int durationMs);

  public native String libGetCameraVendor();

  public native String libGetCameraModel();

  public native String libGetCameraFirmwareVersion();

  public native String libGetCameraUniqueID();

  public native String libGetErrorDesc();

  public native void libShowDialog();
}
