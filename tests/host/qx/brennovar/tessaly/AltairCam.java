// Host stand-in of the Altair camera class: its native methods (log lines: LogRecordingCamera).
package qx.brennovar.tessaly;

public class AltairCam extends LogRecordingCamera {
  public AltairCam() {
    super("AltairCam");
  }

  public native int libNumberCams();

  public native int libCheckLink();

  public native String libCamNames();

  public native int libInitCam(int index);

  public native void libCloseCam();

  public native int libSetClip(int x, int y, int width, int height);

  public native int libEnableBinning(boolean enable);

  public native int libSetVideoMode(int mode);

  public native int libGetMaxWidth();

  public native int libGetMaxHeight();

  public native int libGetWidth();

  public native int libGetHeight();

  public native int libStartAcquisition();

  public native int libStopAcquisition();

  /** The first and third arguments carry nothing the plug-in reads. */
  public native int libAcquireSingleFrame(int unused1, byte[] frame, int unused3, boolean useArrayElements);

  public native boolean libIsFrameReady();

  public native int libGetLostFrames();

  public native boolean libIsAvailable(int propertyId);

  public native int libGetValue(int propertyId);

  public native int libGetMin(int propertyId);

  public native int libGetMax(int propertyId);

  public native int libSetValue(int propertyId, int value);

  public native int libPulseGuide(int direction, int durationMs);

  public native float libGetTemp();

  public native float libGetPixelSize();

  public native int libBayerPattern();

  public native boolean libIsColorCam();

  public native boolean libIsUSB3();

  public native boolean libIsUSB3Camera();

  public native String libGetCameraVendor();

  public native String libGetCameraModel();

  public native String libGetCameraFirmwareVersion();

  public native String libGetCameraUniqueID();

  public native String libGetErrorDesc();

  public native void libShowDialog();
}
